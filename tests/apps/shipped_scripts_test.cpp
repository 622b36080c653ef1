// The presentation options and where the shipped scripts are found.
#include "cli/shipped_scripts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "support/test_runtime.h"

namespace bureau::app {
namespace {

// Exercises two steps of running a script: taking presentation options off the front of an
// argument list, and resolving a script name to a Lua file. TakePresentationOptions edits the list
// in place, so what it leaves is what the script receives. The lookup is tried first without an
// override set by the test, then with BUREAU_SCRIPT_DIR naming a scratch folder. That variable
// belongs to the whole process, so it is unset before the folder is removed.
TEST(PresentationOptions, AreTakenFromTheFrontOnly) {
  struct Case {
    std::vector<std::string> args, rest;
    std::string keys;
    bool dump, ansi;
  };
  // A later option overrides an earlier one: --dump=ansi then --dump=text leaves dump true and
  // ansi false. The -- is dropped and ends the options, so the --dump behind it stays for the
  // script.
  const Case cases[] = {
      {{"brief.doc"}, {"brief.doc"}, "", false, false},
      {{"--keys", "k.txt", "--dump", "brief.doc"}, {"brief.doc"}, "k.txt", true, false},
      {{"--keys=-", "--dump=ansi"}, {}, "-", true, true},
      {{"--dump=ansi", "--dump=text", "--", "--dump"}, {"--dump"}, "", true, false},
      // The script's own options end them: kalender --text --dump.
      {{"--text", "--dump"}, {"--text", "--dump"}, "", false, false},
      {{"2025", "--keys", "k"}, {"2025", "--keys", "k"}, "", false, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    Presentation p;
    std::string error;
    ASSERT_TRUE(TakePresentationOptions(args, p, error)) << error;
    EXPECT_EQ(args, c.rest);
    EXPECT_EQ(p.keys_file, c.keys);
    EXPECT_EQ(p.dump, c.dump);
    EXPECT_EQ(p.dump_ansi, c.ansi);
  }
  for (std::vector<std::string> bad : {std::vector<std::string>{"--keys"}, {"--keys="}, {"--dump=html"}}) {
    Presentation p;
    std::string error;
    EXPECT_FALSE(TakePresentationOptions(bad, p, error)) << bad[0];
    EXPECT_FALSE(error.empty());
  }
}

TEST(ShippedScripts, ComeFromTheSourceTreeOrTheNamedFolder) {
  const std::optional<std::string> edit = FindShippedScript("edit");
  ASSERT_TRUE(edit);
  // Compares file identity, not spelling, so a differently written path to the same file passes.
  EXPECT_TRUE(std::filesystem::equivalent(*edit, std::string(BUREAU_SOURCE_DIR) + "/apps/scripts/edit.lua"));
  EXPECT_FALSE(FindShippedScript("no_such_script"));

  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "bureau-scripts-test";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is complete before the
  // lookup.
  std::ofstream(dir / "edit.lua") << "print('eigenes')\n";
  setenv("BUREAU_SCRIPT_DIR", dir.c_str(), 1);
  EXPECT_EQ(FindShippedScript("edit"), (dir / "edit.lua").string());
  std::istringstream in;
  std::ostringstream out, err;
  EXPECT_EQ(RunShippedScript(testing::TestRuntime(), "kalender", {}, in, out, err), kExitScriptError);
  EXPECT_NE(err.str().find("kalender.lua is not installed"), std::string::npos) << err.str();
  unsetenv("BUREAU_SCRIPT_DIR");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bureau::app
