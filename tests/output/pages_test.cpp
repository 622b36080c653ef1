// A document's printed pages: the lines and their attributes as the printer
// stream prints them, paged as the stream pages them; the HTML page and the
// PDF made from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/random_edits.h"
#include "document/streams.h"
#include "host/runtime.h"
#include "natives/natives.h"
#include "output/html.h"
#include "output/pages.h"
#include "output/pdf.h"

namespace bureau::output {
namespace {

using document::Document;
using document::PrintSetup;
using document::StringSink;

// What a writer was given: each page's lines as "row:column:text", the
// attributes beside the text, one digit a cell.
struct Recorder final : PageWriter {
  struct Printed {
    int row, column;
    std::string text, attrs;
  };
  std::vector<std::vector<Printed>> pages;
  // These two check the order of calls: BeginPage, its lines, EndPage, and Finish with no page
  // left open.
  bool open = false, finished = false;
  int fail_at_line = -1;  // a line number (from 0) at which Line fails
  int lines = 0;

  bool BeginPage() override {
    EXPECT_FALSE(open);
    open = true;
    pages.emplace_back();
    return true;
  }
  bool Line(int row, int column, std::span<const Cell> cells) override {
    EXPECT_TRUE(open);
    if (lines++ == fail_at_line) {
      error_ = "the writer failed";
      return false;
    }
    Printed line{row, column, {}, {}};
    for (const Cell& c : cells) {
      line.text += static_cast<char>(c.ch);
      // One character a cell even above 9, where it runs on past '9', so text and attributes share
      // their indexes; subtracting '0' gives the bits back.
      line.attrs += static_cast<char>('0' + c.attr);
    }
    pages.back().push_back(line);
    return true;
  }
  bool EndPage() override {
    EXPECT_TRUE(open);
    open = false;
    return true;
  }
  bool Finish() override {
    EXPECT_FALSE(open);
    finished = true;
    return true;
  }
};

std::string RightTrimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Pages : public ::testing::Test {
 protected:
  // The same seed and number of steps repeat the same edits. Each edit is made from the document's
  // cells at that moment, and `clip` carries cut or copied text from one edit to the next.
  void Fill(Document& doc, unsigned seed, int steps) {
    document::edits::OpMaker maker(seed);
    std::string clip;
    for (int i = 0; i < steps; ++i) Apply(doc, maker.Next(document::edits::CellsOf(doc)), clip);
  }

  // The printed lines, each a pair of text and attribute digits, read from
  // a printer stream with codes of its own ('{' + letter on, '}' + letter
  // off; the random texts hold neither).
  static std::vector<std::pair<std::string, std::string>> Model(Document& doc) {
    PrintSetup setup;
    for (int bit = 0; bit < 7; ++bit) {
      // Attribute bit n has its codes at index n + 1: bit 0 is switched on by "{A" and off by
      // "}A", bit 6 by "{G" and "}G".
      setup.on_codes[bit + 1] = std::string{'{', static_cast<char>('A' + bit)};
      setup.off_codes[bit + 1] = std::string{'}', static_cast<char>('A' + bit)};
    }
    StringSink sink;
    EXPECT_TRUE(doc.Print(sink, setup));
    std::vector<std::pair<std::string, std::string>> lines(1);
    int attr = 0;
    const std::string& s = sink.bytes();
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '{' || s[i] == '}') {
        const int bit = s[++i] - 'A';
        attr = s[i - 1] == '{' ? attr | (1 << bit) : attr & ~(1 << bit);
      } else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
        ++i;
        lines.emplace_back();
      } else {
        lines.back().first += s[i];
        lines.back().second += static_cast<char>('0' + attr);
      }
    }
    // The stream closes its last line with \r\n too, which opens one entry too many: "a\r\nb\r\n"
    // gives "a", "b" and an empty one, removed here.
    lines.pop_back();
    return lines;
  }

  host::Runtime rt_{natives::AllNatives()};
};

TEST_F(Pages, RandomDocumentsComeOutAsPrintedAndPagedAsTheStream) {
  // Rows, top, bottom and left margin: one endless page; 12 - 2 - 1 = 9 text rows; a single text
  // row between margins; a page of one row.
  const PageGeometry geometries[] = {{0, 0, 0, 0}, {12, 2, 1, 5}, {7, 3, 3, 0}, {1, 0, 0, 0}};
  for (unsigned seed = 1; seed <= 24; ++seed) {
    Document doc(rt_);
    Fill(doc, seed, 300);
    const auto model = Model(doc);
    ASSERT_EQ(static_cast<int>(model.size()), doc.line_count()) << "seed " << seed;
    for (const PageGeometry& g : geometries) {
      Recorder rec;
      std::string error;
      ASSERT_TRUE(WritePages(doc, g, 1, 0, rec, error)) << error;
      ASSERT_TRUE(rec.finished);
      // An endless page has no text rows, so it takes the whole model as its length. The page
      // count below rounds up: 20 lines at 9 a page give (20 + 8) / 9 = 3.
      const int per_page = g.text_rows() > 0 ? g.text_rows() : static_cast<int>(model.size());
      // A last page with nothing to show is left out, unless it is the only one.
      std::size_t pages = (model.size() + per_page - 1) / per_page;
      // 0x4a joins the bits 0x02, 0x08 and 0x40, the attributes that leave a visible mark even on
      // a space.
      const auto blank = [](const auto& line) {
        for (std::size_t i = 0; i < line.first.size(); ++i) {
          if (line.first[i] != ' ' || ((line.second[i] - '0') & 0x4a) != 0) return false;
        }
        return true;
      };
      // Tests the lines of the last page and drops that one page at most; blank pages further up
      // still count.
      if (pages > 1 && std::all_of(model.begin() + (pages - 1) * per_page, model.end(), blank)) --pages;
      ASSERT_EQ(rec.pages.size(), pages) << "seed " << seed;
      std::size_t shown = 0;
      for (std::size_t k = 0; k < model.size(); ++k) {
        const auto& [text, attrs] = model[k];
        if (k / per_page >= rec.pages.size()) continue;
        const std::vector<Recorder::Printed>& page = rec.pages[k / per_page];
        const int row = g.top_margin + static_cast<int>(k % per_page);
        auto it = std::find_if(page.begin(), page.end(), [&](const auto& l) { return l.row == row; });
        if (it == page.end()) {
          // Nothing visible: blanks without a line under or through them.
          for (std::size_t i = 0; i < text.size(); ++i) {
            EXPECT_TRUE(text[i] == ' ' && ((attrs[i] - '0') & 0x4a) == 0) << "seed " << seed << " line " << k;
          }
          continue;
        }
        ++shown;
        EXPECT_EQ(it->column, g.left_margin);
        // The writer may get a line without its trailing blanks, so its cells are compared with
        // the start of the model's line, and what was left off must be spaces.
        EXPECT_EQ(it->text, text.substr(0, it->text.size())) << "seed " << seed << " line " << k;
        EXPECT_EQ(it->attrs, attrs.substr(0, it->attrs.size())) << "seed " << seed << " line " << k;
        EXPECT_EQ(RightTrimmed(text.substr(it->text.size())), "") << "seed " << seed << " line " << k;
      }
      std::size_t passed = 0;
      for (const auto& page : rec.pages) passed += page.size();
      // Catches lines the loop above does not look for: a row passed twice, or one that belongs to
      // no line of the model, makes this sum larger.
      EXPECT_EQ(passed, shown);
    }
  }
}

TEST_F(Pages, GeometryFollowsThePrinterStreamElseThePaper) {
  struct Case {
    int length, top, bottom, paper;
    PageGeometry expected;
  } cases[] = {
      {66, 3, 3, 70, {66, 3, 3, 0}},   // the stream's pages
      {6, 3, 3, 70, {70, 3, 3, 0}},    // no room for text: the paper's rows
      {0, 4, 4, 70, {70, 4, 4, 0}},    // no page length: the paper's
      {0, 40, 40, 70, {70, 0, 0, 0}},  // margins that leave no room go
      {0, 4, 4, 0, {0, 0, 0, 0}},      // no paper: one endless page
  };
  // In the second case 6 - 3 - 3 leaves no row, so the paper's 70 are used with the margins kept.
  // In the fourth, margins of 80 exceed the 70 rows and both become 0.
  for (const Case& c : cases) {
    PrintSetup setup;
    setup.page_length = c.length;
    setup.top_margin = c.top;
    setup.bottom_margin = c.bottom;
    const PageGeometry g = GeometryOf(setup, c.paper);
    EXPECT_EQ(g.rows, c.expected.rows) << c.length << " " << c.top;
    EXPECT_EQ(g.top_margin, c.expected.top_margin) << c.length << " " << c.top;
    EXPECT_EQ(g.bottom_margin, c.expected.bottom_margin) << c.length << " " << c.top;
  }
}

TEST_F(Pages, AFailingWriterStopsTheJobWithItsReason) {
  Document doc(rt_);
  doc.TypeText("eins\rzwei\rdrei\r");
  Recorder rec;
  rec.fail_at_line = 1;
  std::string error;
  EXPECT_FALSE(WritePages(doc, {}, 1, 0, rec, error));
  EXPECT_EQ(error, "the writer failed");
  EXPECT_FALSE(rec.finished);
  EXPECT_FALSE(WritePages(doc, {}, 3, 2, rec, error));
  EXPECT_EQ(error, "the document has lines 1 to 4");
}

TEST_F(Pages, HtmlKeepsColumnsEscapesAndMarksAttributes) {
  Document doc(rt_);
  doc.TypeText("a<b & \"c\" M\x81he\r");
  doc.TypeText("fett und doppelt\r");
  doc.Move(document::CursorMove::kTextStart);
  doc.Move(document::CursorMove::kDown);
  doc.SelectUnit(document::BlockUnit::kWord);
  // Four attributes at once, to check the nesting: two come out as the elements b and u, the other
  // two as class names on a single span. The word block includes the space after it.
  ASSERT_TRUE(doc.SetAttribute(0x01 | 0x02 | 0x08 | 0x10));
  StringSink out;
  std::string error;
  PrintSetup setup;
  setup.page_length = 1;  // a page break after every line
  ASSERT_TRUE(WriteHtml(doc, out, setup, {.title = "Brief <1>"}, error)) << error;
  const std::string& html = out.bytes();
  EXPECT_NE(html.find("<title>Brief &lt;1&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<pre class=\"seite\">a&lt;b &amp; &quot;c&quot; Mühe\n</pre>"), std::string::npos) << html;
  EXPECT_NE(html.find("<b><u><span class=\"doppelt hoch\">fett </span></u></b>und doppelt\n"), std::string::npos)
      << html;
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
  std::size_t pages = 0;
  // The step past each hit is needed; without it find would return the same place for ever.
  for (std::size_t at = 0; (at = html.find("<pre class=\"seite\">", at)) != std::string::npos; ++at) ++pages;
  EXPECT_EQ(pages, 2u);  // the blank last line makes no page
}

// A sink that takes `room` bytes, then fails.
struct ShortSink final : document::ByteSink {
  explicit ShortSink(std::size_t room) : room(room) {}
  bool Write(const char*, std::size_t count) override {
    // A write that does not fit is refused whole, and the room stays as it was.
    if (count > room) return false;
    room -= count;
    return true;
  }
  std::size_t room;
};

TEST_F(Pages, PdfIsTheSameForTheSameTimeAndFailsWithItsSink) {
  Document doc(rt_);
  Fill(doc, 5, 400);
  // The creation time is passed in rather than read from the clock, which lets two runs agree byte
  // for byte. 1700000000 is 2023-11-14 22:13:20 UTC, the digits looked for below.
  const PdfOptions options{.title = "Test", .created = 1700000000};
  StringSink a, b;
  std::string error;
  ASSERT_TRUE(WritePdf(doc, a, DefaultPdfSetup(), options, error)) << error;
  ASSERT_TRUE(WritePdf(doc, b, DefaultPdfSetup(), options, error)) << error;
  EXPECT_EQ(a.bytes().substr(0, 5), "%PDF-");
  EXPECT_NE(a.bytes().find("%%EOF"), std::string::npos);
  EXPECT_EQ(a.bytes(), b.bytes());
  EXPECT_NE(a.bytes().find("(Test)"), std::string::npos);
  EXPECT_NE(a.bytes().find("20231114221320"), std::string::npos);

  // The sink fails at the first byte, early on, and halfway through the file; the reason reported
  // has to be the same.
  for (const std::size_t room : {std::size_t{0}, std::size_t{100}, a.bytes().size() / 2}) {
    ShortSink sink(room);
    EXPECT_FALSE(WritePdf(doc, sink, DefaultPdfSetup(), options, error)) << room;
    EXPECT_EQ(error, "cannot write the output");
  }
}

}  // namespace
}  // namespace bureau::output
