// `bureau edit` run headless, as a person would use it: keys in the key
// notation, the final screen dumped, files written and read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/shipped_scripts.h"
#include "support/cli_run.h"

namespace bureau::app {
namespace {

using testing::CliRun;
using testing::RunBureau;

constexpr int kWidth = 65;  // the editor's text width for a new document

std::vector<std::string> Rows(const std::string& dump) {
  std::vector<std::string> rows;
  std::istringstream in(dump);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A document file read as the format lays it out: the header, then one
// record per line (run count, cell count, display length, gaps, alignment,
// three bytes, the characters, the attribute runs).
struct Document {
  int width = 0;
  std::string text, attrs;  // every line's characters and attributes
  std::vector<int> alignments;
  std::string error;
};

Document ReadDocument(const std::string& bytes) {
  Document doc;
  if (bytes.size() < 44 || bytes.substr(0, 2) != "\x01\x01") return doc.error = "no header", doc;
  doc.width = static_cast<unsigned char>(bytes[43]);
  for (std::size_t at = 44; at < bytes.size();) {
    if (at + 8 > bytes.size()) return doc.error = "a record head cut off", doc;
    const int runs = static_cast<unsigned char>(bytes[at]);
    const int cells = static_cast<unsigned char>(bytes[at + 1]);
    doc.alignments.push_back(static_cast<unsigned char>(bytes[at + 4]));
    if (at + 8 + cells + 2 * runs > bytes.size()) return doc.error = "a record cut off", doc;
    doc.text += bytes.substr(at + 8, cells);
    int covered = 0;
    for (int r = 0; r < runs; ++r) {
      const int length = static_cast<unsigned char>(bytes[at + 8 + cells + 2 * r]);
      doc.attrs += std::string(length, bytes[at + 8 + cells + 2 * r + 1]);
      covered += length;
    }
    if (covered != cells) return doc.error = "runs that do not cover the cells", doc;
    at += 8 + cells + 2 * runs;
  }
  return doc;
}

class EditScript : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bureau-edit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // bureau edit --keys - --dump[=ansi] [FILE] with the keys on standard input.
  CliRun Edit(const std::string& keys, const std::string& file = "", bool ansi = false) {
    std::vector<std::string> args = {"edit", "--keys", "-", ansi ? "--dump=ansi" : "--dump"};
    if (!file.empty()) args.push_back(file);
    return RunBureau(args, keys);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// The words of the rows between the status line and the hint line.
std::vector<std::string> TextRows(const CliRun& run) {
  std::vector<std::string> rows = Rows(run.out);
  if (rows.size() < 25) return {};
  std::vector<std::string> text(rows.begin() + 1, rows.begin() + 24);
  while (!text.empty() && text.back().empty()) text.pop_back();
  return text;
}

TEST_F(EditScript, TypingAParagraphWrapsItAsTheLayoutSays) {
  const std::string typed =
      "Sehr geehrte Damen und Herren, hiermit best\xc3\xa4tigen wir Ihren Termin am Montag, den "
      "15. M\xc3\xa4rz, um 10 Uhr. Bitte bringen Sie die Unterlagen mit, die wir Ihnen am Freitag "
      "geschickt haben, und planen Sie etwa zwei Stunden ein.";
  const CliRun run = Edit(typed);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> rows = TextRows(run);
  ASSERT_GE(rows.size(), 3u) << run.out;
  std::string joined;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string row = rows[i];
    // A soft line end keeps its space, which the dump trims.
    if (i + 1 < rows.size()) row += ' ';
    joined += row;
    // No row is wider than the text, and the next row's first word would
    // not have fitted behind it.
    const std::size_t columns = std::count_if(row.begin(), row.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(columns, static_cast<std::size_t>(kWidth) + 1) << rows[i];
    if (i + 1 < rows.size()) {
      const std::string next_word = rows[i + 1].substr(0, rows[i + 1].find(' '));
      EXPECT_GT(columns + next_word.size(), static_cast<std::size_t>(kWidth)) << "row " << i + 1;
    }
  }
  EXPECT_EQ(joined, typed);
  EXPECT_NE(Rows(run.out)[0].find("Einf\u00fcgen"), std::string::npos);
}

TEST_F(EditScript, InsertAndOverstrikeBackspaceAndDelete) {
  // Ins switches to overstrike; a paragraph end is never overwritten.
  CliRun run = Edit("Haus<Home><Ins>M<Right><Right><Right>er<Ins><Home><Del>R<End><Backspace>t");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(TextRows(run), std::vector<std::string>({"Rauset"}));
  // Enter ends a paragraph; Backspace at a line start joins it back.
  run = Edit("eins<Enter>zwei<Home><Backspace> ");
  EXPECT_EQ(TextRows(run), std::vector<std::string>({"eins zwei"}));
}

TEST_F(EditScript, AlignmentKeysFormatTheParagraph) {
  struct Case {
    std::string keys, row;
  };
  const Case cases[] = {
      {"rechts<Ctrl-R>", std::string(58, ' ') + "rechts"},
      {"Mitte<Ctrl-E>", std::string(29, ' ') + "Mitte"},
      {"links<Ctrl-R><Ctrl-L>", "links"},
  };
  for (const Case& c : cases) {
    const CliRun run = Edit(c.keys);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Rows(run.out)[1], c.row) << c.keys;
  }
  // Justified: a line that does not end its paragraph is stretched, its
  // last word ending where a full line's does; the paragraph's last line
  // stays as it is.
  const CliRun run = Edit("aaaa bbbb cccc dddd " + std::string(50, 'w') + "<Ctrl-T>");
  const std::vector<std::string> rows = Rows(run.out);
  std::u32string first;
  for (std::size_t i = 0; i < rows[1].size(); ++i) {
    if ((rows[1][i] & 0xC0) != 0x80) first += rows[1][i] == ' ' || (rows[1][i] & 0x80) ? U' ' : char32_t(rows[1][i]);
  }
  EXPECT_EQ(first.find(U"bbbb"), 20u);
  EXPECT_EQ(first.find(U"dddd"), 60u);
  EXPECT_EQ(rows[2], std::string(50, 'w'));
}

TEST_F(EditScript, ABlockIsMarkedMovedAndSetBold) {
  const CliRun run = Edit("zwei eins drei<Ctrl-Home><Ctrl-Right><Alt-W><Alt-X><Ctrl-Home><Alt-V>"
                          "<Ctrl-Home><Alt-W><Ctrl-B><Esc><End>",
                          "", true);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string row = Rows(run.out)[1];
  // "eins " in the bold colour (bright white on blue), the rest plain.
  EXPECT_EQ(row.substr(0, row.find("\x1b[0m")),
            "\x1b[0;97;44meins \x1b[0;37;44mzwei drei\x1b[0;34;47m \x1b[0;37;44m" + std::string(65, ' '));
}

TEST_F(EditScript, SavesByteExactAndLoadsBackToTheSameScreen) {
  const std::string file = Path("brief.doc");
  const std::string keys = "Gr\xc3\xbc\xc3\x9f Gott<Enter>Zweiter Absatz, lang genug, dass er "
                           "nach f\xc3\xbcnfundsechzig Spalten auf die n\xc3\xa4" "chste Zeile umbricht."
                           "<Ctrl-Home><Alt-W><Ctrl-B><Esc><Ctrl-Home><F2>";
  const CliRun saved = Edit(keys + file + "<Enter>", "", true);
  ASSERT_EQ(saved.code, 0) << saved.err;
  const std::string bytes = ReadFile(file);

  const Document doc = ReadDocument(bytes);
  ASSERT_TRUE(doc.error.empty()) << doc.error;
  EXPECT_EQ(doc.width, kWidth);
  const std::string& text = doc.text;
  const std::string& attrs = doc.attrs;
  const std::vector<int>& alignments = doc.alignments;
  EXPECT_EQ(text, "Gr\x81\xe1 Gott\rZweiter Absatz, lang genug, dass er nach f\x81nfundsechzig Spalten auf die "
                  "n\x84" "chste Zeile umbricht.\x04");
  EXPECT_EQ(attrs, std::string(5, '\1') + std::string(text.size() - 5, '\0'));
  EXPECT_EQ(alignments, std::vector<int>({1, 1, 1}));

  // Opened again, with the cursor where it was: the same window.
  const CliRun loaded = Edit("", file, true);
  ASSERT_EQ(loaded.code, 0) << loaded.err;
  const std::vector<std::string> before = Rows(saved.out), after = Rows(loaded.out);
  ASSERT_EQ(after.size(), 25u);
  for (int row = 1; row < 24; ++row) EXPECT_EQ(after[row], before[row]) << "row " << row;
  EXPECT_NE(after[0].find("brief.doc"), std::string::npos);

  // Saving the loaded document writes the same bytes.
  const CliRun again = Edit("<F2>", file);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(ReadFile(file), bytes);
}

TEST_F(EditScript, ANewTextWidthLaysTheTextOutAgainAndKeepsTheCursor) {
  const std::string file = Path("schmal.doc");
  const CliRun run = Edit("Ein Satz mit einigen Worten, der bei schmaler Breite umbrechen muss."
                          "<F8>30<Enter>4<Enter>10 20<Enter><Enter><F2>" + file + "<Enter>");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(TextRows(run), std::vector<std::string>({"Ein Satz mit einigen Worten,", "der bei schmaler Breite",
                                                     "umbrechen muss."}));
  EXPECT_NE(Rows(run.out)[0].find("Z 3  S 16"), std::string::npos) << Rows(run.out)[0];
  // No cursor mark is left behind by the ruler changes.
  const Document doc = ReadDocument(ReadFile(file));
  EXPECT_EQ(doc.width, 30);
  EXPECT_EQ(doc.attrs, std::string(doc.text.size(), '\0'));
  const std::string bytes = ReadFile(file);
  EXPECT_EQ(bytes.substr(2, 4), std::string("\x04\x0a\x14\x00", 4));  // tab width 4, stops 10 and 20
}

TEST_F(EditScript, SearchFindsAWordAcrossAHyphenatedLineEnd) {
  const CliRun run = Edit("Sehr geehrte Damen und Herren, wir danken f\xc3\xbcr die Versicherungs-unterlagen."
                          "<Ctrl-Home><F4>VERSICHERUNGSUNTERLAGEN<Enter><Enter>",
                          "", true);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> rows = Rows(run.out);
  // The match is the block, highlighted on both lines; the cursor on its start.
  EXPECT_NE(rows[1].find("\x1b[0;34;47mVersicherungs-\x1b[0;37;44m"), std::string::npos) << rows[1];
  EXPECT_EQ(rows[2].find("\x1b[0;34;47munterlagen\x1b[0;37;44m"), 0u) << rows[2];
  EXPECT_NE(rows[0].find("Z 1  S 51"), std::string::npos) << rows[0];

  // Whole words only: the hyphenated word is found, a part of it is not.
  const CliRun part = Edit("Versicherungs-unterlagen<Ctrl-Home><F4>unterlagen<Enter>W<Enter>");
  EXPECT_NE(Rows(part.out)[24].find("Nicht gefunden: unterlagen"), std::string::npos) << part.out;
}

TEST_F(EditScript, ReplacesOneByOneOrAllInBothDirections) {
  struct Case {
    std::string keys, row;
  };
  const Case cases[] = {
      {"der Hund und der Hund<Ctrl-Home><F5>hund<Enter>Vogel<Enter><Enter>jn", "der Vogel und der Hund"},
      {"der Hund und der Hund<Ctrl-Home><F5>hund<Enter>Vogel<Enter><Enter>a", "der Vogel und der Vogel"},
      {"der Hund und der Hund<Ctrl-Home><F5>hund<Enter>Vogel<Enter>g<Enter>", "der Hund und der Hund"},
      // The new text holds the pattern: each match is replaced once.
      {"a b a<Ctrl-Home><F5>a<Enter>aa<Enter><Enter>a", "aa b aa"},
      {"a b a<F5>a<Enter>aa<Enter>r<Enter>a", "aa b aa"},
      {"a b a<F5>a<Enter>aa<Enter>r<Enter>nj", "aa b a"},
  };
  for (const Case& c : cases) {
    const CliRun run = Edit(c.keys);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Rows(run.out)[1], c.row) << c.keys;
  }
}

TEST_F(EditScript, QuittingWithChangesAsksFirst) {
  CliRun run = Edit("Hallo<F10>");
  EXPECT_NE(run.out.find("Vor dem Beenden speichern? (J/N, Esc = zur\u00fcck)"), std::string::npos) << run.out;
  run = Edit("Hallo<F10><Esc>!");  // back to the text
  EXPECT_EQ(TextRows(run), std::vector<std::string>({"Hallo!"}));
  run = Edit("Hallo<F10>n!");  // no: ends without the keys after it
  EXPECT_EQ(TextRows(run), std::vector<std::string>({"Hallo"}));
  EXPECT_EQ(run.out.find("speichern?"), std::string::npos);
  run = Edit("<F10>!");  // nothing changed: ends at once
  EXPECT_EQ(TextRows(run), std::vector<std::string>());
  const std::string file = Path("neu.doc");
  run = Edit("Hallo<F10>j", file);  // yes: saves, then ends
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(EditScript, OpensPlainTextAndNewFiles) {
  const std::string text = Path("brief.txt");
  std::ofstream(text, std::ios::binary) << "Stra\xc3\x9f" "e 1\nM\xc3\xbcnchen\r\n";
  CliRun run = Edit("", text);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(TextRows(run), std::vector<std::string>({"Stra\u00dfe 1", "M\u00fcnchen"}));
  run = Edit("", Path("fehlt.doc"));
  EXPECT_NE(Rows(run.out)[24].find("Neues Dokument"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(Path("fehlt.doc")));
}

// The file is read a chunk at a time: a document of many chunks comes back
// byte for byte; one cut inside a record, or unreadable, opens nothing; a
// header alone opens as an empty document.
TEST_F(EditScript, OpensALongDocumentAndRefusesABrokenOne) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "Absatz " + std::to_string(i) + std::string(i % 150, 'x') + " und mehr\n";
  std::ofstream(Path("lang.txt"), std::ios::binary) << text;
  const std::string file = Path("lang.doc");
  ASSERT_EQ(RunBureau({"convert", "--to-doc", "--width", "70", Path("lang.txt"), file}).code, 0);
  const std::string bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), 20u * 4096);

  CliRun run = Edit("<F2>", file);
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_NE(Rows(run.out)[24].find("Gespeichert"), std::string::npos) << run.out;

  struct Broken {
    const char* name;
    std::string bytes;
    const char* message;  // on the bottom row; empty: opens without one
  };
  const Broken cases[] = {
      {"cut.doc", bytes.substr(0, bytes.size() - 3), "besch\u00e4digt"},
      {"header.doc", bytes.substr(0, 44), ""},
  };
  for (const Broken& c : cases) {
    std::ofstream(Path(c.name), std::ios::binary) << c.bytes;
    run = Edit("", Path(c.name));
    ASSERT_EQ(run.code, 0) << c.name << run.err;
    const std::string status = Rows(run.out)[0], message = Rows(run.out)[24];
    if (*c.message != 0) {
      EXPECT_NE(message.find("Fehler beim \u00d6ffnen"), std::string::npos) << c.name << ": " << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
      EXPECT_EQ(status.find(c.name), std::string::npos) << c.name << ": the document keeps no name";
    } else {
      EXPECT_EQ(message.find("Fehler"), std::string::npos) << c.name << ": " << message;
      EXPECT_NE(status.find(c.name), std::string::npos) << c.name << ": " << status;
    }
  }
  std::filesystem::create_directory(Path("ordner.doc"));
  run = Edit("", Path("ordner.doc"));
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(Rows(run.out)[24].find("Fehler beim \u00d6ffnen"), std::string::npos) << Rows(run.out)[24];
}

// A save that fails part way (the file would grow past the size limit)
// keeps the old file, and the next transfer, an export, starts again at the
// first line.
TEST_F(EditScript, ASaveThatFailsPartWayLosesNothing) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "a\n";
  std::ofstream(Path("kurz.txt"), std::ios::binary) << text;
  const std::string doc = Path("kurz.doc"), exported = Path("export.txt");
  ASSERT_EQ(RunBureau({"convert", "--to-doc", Path("kurz.txt"), doc}).code, 0);
  const std::string bytes = ReadFile(doc);
  ASSERT_GT(bytes.size(), 200u * 1024);  // past the limit below; its text (60 KB) is not

  // A save that went through renames a new file over the old one.
  const auto inode = [&] {
    struct stat st {};
    return ::stat(doc.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode();
  const CliRun run = testing::RunProgram("trap '' XFSZ; ulimit -f 200; $BUREAU edit --keys - --dump " + doc,
                                         "<F2><F9>" + exported + "<Enter><Enter>");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(inode(), before) << "the save went through";
  EXPECT_EQ(ReadFile(doc), bytes);
  EXPECT_FALSE(std::filesystem::exists(doc + ".tmp"));
  const std::string out = ReadFile(exported);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'a'), 20000) << out.size() << " bytes exported";
}

TEST_F(EditScript, ExportsPlainText) {
  const std::string file = Path("out.txt");
  const CliRun run = Edit("Gr\xc3\xbc\xc3\x9f" "e<Enter>zwei<F9>" + file + "<Enter><Enter>");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFile(file), "Gr\xc3\xbc\xc3\x9f" "e\r\nzwei");
}

TEST_F(EditScript, PrintsAsPdf) {
  const std::string file = Path("brief.pdf");
  const CliRun run = Edit("Gr\xc3\xbc\xc3\x9f" "e<F6>" + file + "<Enter><Enter><Enter>P<Enter>");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFile(file).substr(0, 5), "%PDF-");
  EXPECT_NE(run.out.find("PDF geschrieben: " + file), std::string::npos) << run.out;
}

TEST_F(EditScript, UndoAndRedoKeys) {
  struct Case {
    std::string keys;
    std::vector<std::string> rows;
    std::string hint;  // on the bottom row, when not empty
  };
  const Case cases[] = {
      {"Hallo<Ctrl-Z>", {}, ""},
      {"Hallo Welt<Ctrl-Z>", {"Hallo"}, ""},  // the last run of letters
      {"Hallo<Ctrl-Z><Ctrl-Y>!", {"Hallo!"}, ""},
      {"Hallo<Alt-U>", {}, ""},
      {"Hallo Welt<Ctrl-Home><Alt-W><Alt-X><Ctrl-Z>", {"Hallo Welt"}, ""},
      {"Hallo<Ctrl-Z><Ctrl-Z>", {}, "Nichts r\u00fcckg\u00e4ngig zu machen."},
      {"Hallo<Ctrl-Y>", {"Hallo"}, "Nichts wiederherzustellen."},
  };
  for (const Case& c : cases) {
    const CliRun run = Edit(c.keys);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(TextRows(run), c.rows) << c.keys;
    if (!c.hint.empty()) {
      EXPECT_NE(Rows(run.out)[24].find(c.hint), std::string::npos) << c.keys << ": " << Rows(run.out)[24];
    }
  }
  // Undone to where it was saved, the document is unchanged again.
  const std::string file = Path("rueck.doc");
  CliRun run = Edit("Hallo<F2>" + file + "<Enter><Enter>");
  EXPECT_NE(Rows(run.out)[0].find(" *"), std::string::npos) << Rows(run.out)[0];
  run = Edit("Hallo<F2>" + file + "<Enter><Enter><Ctrl-Z>");
  EXPECT_EQ(Rows(run.out)[0].find(" *"), std::string::npos) << Rows(run.out)[0];
  EXPECT_NE(Edit("<F1>").out.find("Strg+Z oder Alt+U; Strg+Y stellt wieder her"), std::string::npos);
}

TEST_F(EditScript, F12InsertsAFormLetterField) {
  // The arrows or the first letters choose; Esc leaves the text as it was.
  const CliRun run = Edit("Liebe <F12><Down><Down><Enter>, <F12>str<Enter><F12><Up><Enter><F12>x<Esc>!");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(TextRows(run), std::vector<std::string>(
                               {"Liebe \u00abVorname\u00bb, \u00abStra\u00dfe\u00bb\u00abAnschriftanrede\u00bb!"}));
  // The list, open, with the chosen field on it.
  const std::string open = Edit("<F12>ge").out;
  EXPECT_NE(open.find("Feld einf\u00fcgen"), std::string::npos) << open;
  EXPECT_NE(open.find("Briefanrede"), std::string::npos) << open;
}

TEST_F(EditScript, AnUnknownKeyIsAUsageError) {
  const CliRun run = Edit("abc<Foo>");
  EXPECT_EQ(run.code, kExitUsage);
  EXPECT_NE(run.err.find("unknown key <Foo>"), std::string::npos) << run.err;
}

TEST(PresentedScript, ReadKeyGivesTheKeyItsCodeAndNilAtTheEnd) {
  char pattern[] = "/tmp/bureau-keys-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "s.lua") << "local out = {}\n"
                                  "screen_write(0, 0, 'x')\n"
                                  "while true do\n"
                                  "  local k, c = read_key(10)\n"
                                  "  if k == nil then break end\n"
                                  "  out[#out + 1] = k .. '=' .. c\n"
                                  "end\n"
                                  "screen_write(1, 0, table.concat(out, ' '))\n";
  std::istringstream in("\xc3\xa4<F2><Alt-Q>");
  std::ostringstream out, err;
  Presentation presentation;
  presentation.keys_file = "-";
  presentation.dump = true;
  ScriptOptions options;
  options.script = (dir / "s.lua").string();
  const int code = RunPresentedScript(testing::TestRuntime(), options, presentation, in, out, err);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_EQ(out.str().substr(0, out.str().find("\n\n")), "x\n\u00e4=132 <F2>=316 <Alt-Q>=272");
}

}  // namespace
}  // namespace bureau::app
