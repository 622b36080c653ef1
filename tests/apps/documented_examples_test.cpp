// Every shell example of README.md and docs/*.md that runs `bureau` (or
// `build/bureau`) is run as written, in a folder that holds the files the
// examples name, and must succeed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;

struct Example {
  std::string file;
  int line;
  std::string command;
};

// The examples that cannot run here, and why.
const std::set<std::string> kLeftOut = {
    // need a terminal
    "build/bureau edit examples/brief.doc",
    "build/bureau kalender",
    "bureau edit brief.doc",
    // synopses, with placeholders
    "bureau kalender [YEAR] [--land XX]",
    "bureau kalender --text [YEAR] [--land XX] [--legal]",
    "bureau kalender --ics FILE [YEAR] [--land XX] [--legal]",
    "bureau run [--utf8] [--allow-bytecode] [-e CHUNK]... [-i] [--] [SCRIPT.lua | -] [ARG...]",
};

// The commands of the ```sh blocks of a Markdown file that run bureau, their
// comments taken off.
std::vector<Example> ShellExamples(const fs::path& path) {
  std::vector<Example> examples;
  std::ifstream in(path);
  bool shell = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (line.starts_with("```")) {
      shell = !shell && line == "```sh";
      continue;
    }
    if (!shell) continue;
    if (const auto comment = line.find(" # "); comment != std::string::npos) line.erase(comment);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const bool runs = line.starts_with("bureau ") || line.starts_with("build/bureau ") || line == "build/bureau" ||
                      line.find("| bureau ") != std::string::npos || line.find("| build/bureau ") != std::string::npos;
    if (runs) examples.push_back({path.filename().string(), number, line});
  }
  return examples;
}

TEST(DocumentedExamples, RunAsWritten) {
  const fs::path source = BUREAU_SOURCE_DIR;
  std::vector<Example> examples = ShellExamples(source / "README.md");
  for (const auto& entry : fs::directory_iterator(source / "docs")) {
    if (entry.path().extension() != ".md") continue;
    for (Example& e : ShellExamples(entry.path())) examples.push_back(std::move(e));
  }
  ASSERT_GT(examples.size(), 15u);

  // A folder with the files the examples name, `bureau` on the path and
  // in build/.
  char pattern[] = "/tmp/bureau-examples-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::create_directories(dir / "build");
  fs::create_symlink(BUREAU_BINARY, dir / "build" / "bureau");
  fs::create_directory_symlink(source / "examples", dir / "examples");
  fs::copy_file(source / "examples" / "brief.doc", dir / "brief.doc");
  std::ofstream(dir / "letter.txt") << "Sehr geehrte Frau Müller,\n\nanbei die Unterlagen.\n";
  std::ofstream(dir / "brief.txt") << "Liebe Grüße aus Köln.\n";
  std::ofstream(dir / "keys.txt") << "Hallo<Enter>";
  std::ofstream(dir / "printer.codes") << "bold_on = \\e[1m\nbold_off = \\e[0m\n";

  std::set<std::string> left_out;
  for (const Example& e : examples) {
    if (kLeftOut.count(e.command) != 0) {
      left_out.insert(e.command);
      continue;
    }
    const testing::CliRun r = testing::RunProgram("cd " + dir.string() + " && PATH=" + dir.string() +
                                                  "/build:$PATH && " + e.command);
    EXPECT_EQ(r.code, 0) << e.file << ":" << e.line << ": " << e.command << "\n" << r.err;
  }
  // An example left out that no longer exists is taken off the list.
  for (const std::string& command : kLeftOut) EXPECT_EQ(left_out.count(command), 1u) << command;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bureau::app
