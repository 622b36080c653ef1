// Plain text files as Unix has them: LF, CR LF and CR line ends, the UTF-8
// byte-order mark, the line ends written, and paragraphs on one line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/cli_run.h"

namespace bureau::app {
namespace {

using testing::CliRun;
using testing::RunBureau;

// The document file `text` becomes at `width`, read from standard input.
std::string Import(const std::string& text, int width, bool utf8 = true) {
  std::vector<std::string> args = {"convert", "--to-doc", "--width", std::to_string(width), "-", "-"};
  if (utf8) args.insert(args.begin() + 1, "--utf8");
  const CliRun r = RunBureau(args, text);
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

std::string Export(const std::string& document, std::vector<std::string> options) {
  std::vector<std::string> args = {"convert", "--to-text"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-", "-"});
  const CliRun r = RunBureau(args, document);
  EXPECT_EQ(r.code, 0) << r.err;
  return r.out;
}

TEST(PlainTextFiles, EveryLineEndBreaksALine) {
  struct Case {
    const char* name;
    std::string in;
  } cases[] = {
      {"LF", "eins zwei\n\ndrei\n"},
      {"CR LF", "eins zwei\r\n\r\ndrei\r\n"},
      {"CR", "eins zwei\r\rdrei\r"},
      {"mixed", "eins zwei\r\n\ndrei\r"},
      {"byte-order mark", "\xEF\xBB\xBF" "eins zwei\n\ndrei\n"},
  };
  for (const Case& c : cases) {
    const std::string doc = Import(c.in, 40);
    EXPECT_EQ(Export(doc, {"--utf8"}), "eins zwei\n\ndrei\n") << c.name;
    EXPECT_EQ(Export(doc, {}), "eins zwei\r\n\r\ndrei\r\n") << c.name;
    EXPECT_EQ(Export(doc, {"--eol", "lf"}), "eins zwei\n\ndrei\n") << c.name;
    EXPECT_EQ(Export(doc, {"--utf8", "--eol", "crlf"}), "eins zwei\r\n\r\ndrei\r\n") << c.name;
    EXPECT_EQ(Import(c.in, 40, false), doc) << c.name << ": the same in code page 437";
  }
  // A line feed cut from its carriage return by the chunking stays one line end.
  const std::string at_edge = std::string(4095, 'x') + "\r\ny";
  EXPECT_EQ(Export(Import(at_edge, 60), {"--utf8", "--paragraphs"}), std::string(4095, 'x') + "\ny");
}

TEST(PlainTextFiles, TheLayoutsLineBreaksOrOneLinePerParagraph) {
  const std::string doc = Import("aaaa bbbb cccc\n\ndddd eeee", 10);
  EXPECT_EQ(Export(doc, {"--utf8"}), "aaaa bbbb \ncccc\n\ndddd eeee");
  EXPECT_EQ(Export(doc, {"--utf8", "--paragraphs"}), "aaaa bbbb cccc\n\ndddd eeee");
  EXPECT_EQ(Export(doc, {"--paragraphs"}), "aaaa bbbb cccc\r\n\r\ndddd eeee");
}

// Text with one paragraph a line comes back unchanged from a document of
// any width, and a text read again at another width lays out as one read
// at that width directly.
TEST(PlainTextFiles, ParagraphsRoundTripAtEveryWidth) {
  const std::string text =
      "Sehr geehrte Damen und Herren,\n"
      "\n"
      "wir best\xC3\xA4tigen den Eingang Ihrer Arbeitsplatz-Beschreibung f\xC3\xBCr die "
      "Jahres-Abschluss-Pr\xC3\xBC" "fung vom 03.10.2025 und melden uns.\n"
      "\n\n"
      + std::string(300, 'W') + " kurz " + std::string(20, 'x') + "-" + std::string(20, 'y') + "\n"
      "Mit freundlichen Gr\xC3\xBC\xC3\x9F" "en\n";
  const std::string at_30 = Import(text, 30);
  const std::string paragraphs_30 = Export(at_30, {"--utf8", "--paragraphs"});
  for (int width = 10; width <= 254; ++width) {
    const std::string doc = Import(text, width);
    EXPECT_EQ(Export(doc, {"--utf8", "--paragraphs"}), text) << "width " << width;
    EXPECT_EQ(Import(paragraphs_30, width), doc) << "width " << width;
  }
}

// A document goes out chunk by chunk: the paragraphs that span the
// chunks' seams are joined as well as the rest.
TEST(PlainTextFiles, ParagraphsJoinAcrossTheChunksOfALongDocument) {
  std::string text;
  for (int p = 0; p < 2500; ++p) {
    for (int w = 0; w <= p % 23; ++w) text += (w == 0 ? "" : " ") + std::string(1 + (p + w) % 9, 'a' + (w % 26));
    text += p % 7 == 0 ? "-Haus\n" : "\n";
  }
  const std::string doc = Import(text, 12);
  EXPECT_EQ(Export(doc, {"--utf8", "--paragraphs"}), text);
}

// Standard output that is a file is written as the conversion goes, and cut
// back when the conversion fails past the first bytes written: `>` leaves
// an empty file, `>>` the file as it was. A pipe gets the same bytes.
TEST(PlainTextFiles, StandardOutputFileIsCutBackWhenAConversionFails) {
  std::string good;
  while (good.size() < 200000) good += "Sehr geehrte Damen und Herren, anbei die Unterlagen.\n";
  const std::string bad = good + "9\xE2\x80\x93" "10 Uhr\n";
  const std::string out = "/tmp/bureau_stdout_" + std::to_string(::getpid());
  auto file = [&] { return testing::RunProgram("cat " + out).out; };

  CliRun r = testing::RunProgram("$BUREAU convert --to-doc --utf8 - - > " + out, bad);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("U+2013"), std::string::npos) << r.err;
  EXPECT_EQ(file(), "");
  testing::RunProgram("printf kept > " + out);
  r = testing::RunProgram("$BUREAU convert --to-doc --utf8 - - >> " + out, bad);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(file(), "kept");

  const std::string piped = Import(good, 60);
  r = testing::RunProgram("$BUREAU convert --to-doc --utf8 - - >> " + out, good);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(file() == "kept" + piped) << "the document follows what the file held";
  ::unlink(out.c_str());
}

TEST(PlainTextFiles, ACharacterWithoutAFormIsNamedOrTransliterated) {
  const std::string text = "Termin:\n9\xE2\x80\x93" "10 Uhr, \xE2\x80\x9E" "Auf Wiedersehen\xE2\x80\x9C\n";
  const std::string out = "/tmp/bureau_translit_" + std::to_string(::getpid()) + ".doc";
  CliRun r = testing::RunProgram("$BUREAU convert --to-doc --utf8 - " + out, text);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("line 2, column 2 (byte 10): the character '\xE2\x80\x93' (U+2013) has no code page 437 form"),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--translit"), std::string::npos) << r.err;
  EXPECT_NE(::access(out.c_str(), F_OK), 0) << "nothing written";

  r = testing::RunProgram("$BUREAU convert --to-doc --utf8 --translit - - | $BUREAU convert --to-text - -", text);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Termin:\r\n9-10 Uhr, \"Auf Wiedersehen\"\r\n");
  EXPECT_EQ(r.err, "bureau convert: -: 3 characters without a code page 437 form replaced\n");
}

TEST(PlainTextFiles, LineEndOptionsAreCheckedAgainstTheDirection) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"convert", "--to-text", "--eol", "cr", "a", "b"},
           {"convert", "--to-doc", "--eol", "lf", "a", "b"},
           {"convert", "--to-doc", "--paragraphs", "a", "b"},
           {"convert", "--to-doc", "--translit", "a", "b"},
           {"convert", "--to-text", "--utf8", "--translit", "a", "b"},
       }) {
    EXPECT_EQ(RunBureau(args).code, kExitUsage) << args[2];
  }
}

}  // namespace
}  // namespace bureau::app
