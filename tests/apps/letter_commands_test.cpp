// `bureau serienbrief`, driven in-process on files in a scratch folder: the
// letters as document files and as a printer stream, and bad input that
// writes nothing.
#include "cli/letter_commands.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;

using testing::CliRun;
using testing::RunBureau;

// Runs the form letter command as a user would and looks at what it leaves behind: exit code,
// messages, document files and printer stream. Each test starts with a fresh folder that holds a
// template and a data file of three records. Letters puts these two in front of a test's own
// options, while the tests of the address book and of bad input spell out their command lines.
// TextOf reads a written document back through the convert command, so those checks depend on that
// command too. TearDown removes the folder, which lets the next test in the process reuse its
// name.
class Serienbrief : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("bureau_serienbrief_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The literals are split after a hex escape because a following A or B would be read as
    // another digit of it.
    Write("vorlage.txt", "\xc2\xab" "Anschriftanrede\xc2\xbb \xc2\xab" "Name\xc2\xbb\n\xc2\xab" "Briefanrede\xc2\xbb\nText\n");
    // The second record has a comma and doubled quotes inside a quoted field; the third has an
    // empty Anrede and a name with letters that code page 437 lacks.
    Write("daten.csv",
          "Anrede,Name,Gruppen\r\nHerr,M\xc3\xbcller,A\r\nFrau,\"Schmidt, geb. \"\"Ott\"\"\",B\r\n,\xc5\x81\xc3\xb3" "d\xc5\xba,A\r\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    // Binary mode keeps CRLF and LF as given. The temporary stream closes at the end of the
    // statement, so a command run next finds the whole file.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  CliRun Letters(std::vector<std::string> args) {
    args.insert(args.begin(), {"serienbrief", Path("vorlage.txt"), "--daten", Path("daten.csv")});
    return RunBureau(args);
  }
  std::string TextOf(const std::string& name) {
    const CliRun run = RunBureau({"convert", "--to-text", "--utf8", Path(name), "-"});
    // This has to be an EXPECT: gtest's ASSERT macros return without a value, which a function
    // returning a string cannot do.
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  }

  fs::path dir;
};

TEST_F(Serienbrief, WritesADocumentFileForEachRecord) {
  const CliRun run = Letters({"-d", Path("briefe")});
  ASSERT_EQ(run.code, 0) << run.err;
  // The two are the L with stroke and the z with acute of the third name; its o with acute exists
  // in code page 437 and stays.
  EXPECT_EQ(run.err, "bureau serienbrief: 2 characters without a code page 437 form replaced\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "briefe")) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order.
  std::sort(names.begin(), names.end());
  // A file name is the letter's number in four digits and the Name in plain letters: the umlaut
  // becomes ue, and a run of blanks and punctuation becomes one underscore.
  EXPECT_EQ(names, std::vector<std::string>({"0001_Mueller.doc", "0002_Schmidt_geb_Ott.doc", "0003_Lodz.doc"}));
  EXPECT_EQ(TextOf("briefe/0001_Mueller.doc"), "Herrn M\xc3\xbcller\nSehr geehrter Herr M\xc3\xbcller,\nText\n");
  EXPECT_EQ(TextOf("briefe/0002_Schmidt_geb_Ott.doc"),
            "Frau Schmidt, geb. \"Ott\"\nSehr geehrte Frau Schmidt, geb. \"Ott\",\nText\n");
  // With no Anrede the address line starts at the name, without the template's blank, and the
  // greeting is the general one.
  EXPECT_EQ(TextOf("briefe/0003_Lodz.doc"), "L\xc3\xb3" "dz\nSehr geehrte Damen und Herren,\nText\n");
}

TEST_F(Serienbrief, TakesTheAddressesOfTheAddressBook) {
  ASSERT_EQ(RunBureau({"adressen", "--db", Path("book.db"), "--import", Path("daten.csv")}).code, 0);
  // Group A holds two of the three records. The numbers count the letters chosen, so the third
  // record becomes 0002.
  const CliRun run = RunBureau({"serienbrief", Path("vorlage.txt"), "--db", Path("book.db"), "--gruppe", "A",
                                "-d", Path("briefe")});
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "briefe")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // The address book's order: by name (an L with stroke after the letters).
  EXPECT_EQ(names, std::vector<std::string>({"0001_Mueller.doc", "0002_Lodz.doc"}));
  EXPECT_EQ(TextOf("briefe/0001_Mueller.doc"), "Herrn M\xc3\xbcller\nSehr geehrter Herr M\xc3\xbcller,\nText\n");

  const CliRun none = RunBureau({"serienbrief", Path("vorlage.txt"), "--db", Path("book.db"), "--suche", "zzz",
                                 "-d", Path("leer")});
  EXPECT_EQ(none.code, 1);
  EXPECT_NE(none.err.find("no record chosen"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir / "leer"));
}

TEST_F(Serienbrief, PrintsOneStreamWithAFormFeedBetweenLetters) {
  // Visible start and end codes show in the output that they enclose each letter, not the whole
  // stream.
  Write("drucker.codes", "start = <\nend = >\n");
  // The group is given in lower case and still matches A.
  const CliRun run = Letters({"--gruppe", "a", "--print", "--codes", Path("drucker.codes")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "<Herrn M\x81ller\r\nSehr geehrter Herr M\x81ller,\r\nText\r\n\r\n>\f"
                     "<L\xa2" "dz\r\nSehr geehrte Damen und Herren,\r\nText\r\n\r\n>");
}

TEST_F(Serienbrief, BadInputWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string error;
  };
  Write("kaputt.csv", "Name,Ort\nA,B\n\"offen,C\n");
  Write("lang.csv", "Name\nA\nB,C\n");
  Write("falsch.txt", "\xc2\xab" "Name\xc2\xbb\n  \xc2\xab" "Ortschaft\xc2\xbb\n");
  // Exit code 1 stands for files or a choice of records that cannot be used, 2 for options that
  // conflict or are incomplete. Giving both --db and --daten yields 2 although book.db does not
  // exist here, so the options are judged first.
  const std::vector<Case> cases = {
      {{"serienbrief", Path("falsch.txt"), "--daten", Path("daten.csv"), "-d", Path("out")}, 1,
       "falsch.txt: line 2, column 3: unknown field \xc2\xab" "Ortschaft\xc2\xbb"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("kaputt.csv"), "-d", Path("out")}, 1,
       "kaputt.csv: line 3: a quote that is never closed"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("lang.csv"), "-d", Path("out")}, 1,
       "lang.csv: line 3: 2 fields, but the first line names 1"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("daten.csv"), "--suche", "niemand", "-d", Path("out")},
       1, "no record chosen"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("fehlt.csv"), "-d", Path("out")}, 1,
       "cannot read"},
      {{"serienbrief", Path("vorlage.txt"), "--db", Path("book.db"), "--daten", Path("daten.csv"), "-d", Path("out")},
       2, "not both"},
      {{"serienbrief", Path("vorlage.txt"), "--db", Path("fehlt.db"), "-d", Path("out")}, 1, "no address book"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("daten.csv")}, 2, "one of -d"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("daten.csv"), "-d", Path("out"), "--pdf", Path("x")}, 2,
       "one of -d"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("daten.csv"), "--print"}, 2, "--codes"},
      {{"serienbrief", Path("vorlage.txt"), "--daten", Path("daten.csv"), "--gruppe", "A", "--suche", "x", "-d",
        Path("out")}, 2, "not both"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunBureau(c.args);
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    // The cases share one folder, so a case that created it would fail the later ones as well.
    EXPECT_FALSE(fs::exists(dir / "out")) << c.error;
  }
}

}  // namespace
}  // namespace bureau::app
