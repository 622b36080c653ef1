// Form letters: a template filled for records gives the documents typing the
// filled text would give, fields without a value leave no gap, a value
// re-breaks its paragraph as typing does, an unknown field is refused.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/streams.h"
#include "letters/fields.h"
#include "letters/form_letter.h"
#include "support/test_runtime.h"

namespace bureau::letters {
namespace {

using document::Document;
using Fields = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so the Record outlives the temporary map a call like
// RecordOf({{"Ort", "Kiel"}}) passes in. Names and values are UTF-8, unlike the typed templates in
// code page 437. A name the map lacks gives nullopt; a blank value is handed on as it is.
Record RecordOf(const Fields& fields) {
  return Record{[fields](std::string_view name) -> std::optional<std::string> {
    const auto it = fields.find(std::string(name));
    if (it == fields.end()) return std::nullopt;
    return it->second;
  }};
}

// The document's lines, each as its characters (end marks included), "|"
// between them.
std::string Lines(const Document& doc) {
  std::string out;
  for (int line = 1; line <= doc.line_count(); ++line) out += (line > 1 ? "|" : "") + doc.LineText(line);
  return out;
}

// Adds to the comparison what Lines does not show: the document as it is written out. A failed
// Write is reported without ending the test, so the bytes up to the failure are still returned.
std::string Bytes(Document& doc) {
  document::StringSink sink;
  EXPECT_TRUE(doc.Write(sink)) << doc.error();
  return sink.bytes();
}

document::DocumentOptions Width(int width) {
  document::DocumentOptions options;
  options.text_width = width;
  return options;
}

// « and » in code page 437, and ß, ü, ö.
#define F(name) "\xae" name "\xaf"
// A hex escape takes in the hex digits after it, so "\xe1e" would be one escape, too big for a
// char. That is why literals such as "Stra\xe1" "e" are split: adjacent ones are joined after
// their escapes are read.
constexpr const char* kSz = "\xe1";

// The empty std::string in front makes each + a string addition. Anschriftanrede and Briefanrede
// are in the template but in no record below, so their text has to be worked out from the other
// fields.
const std::string kEveryField = std::string() +
    F("Firma") "\r" F("Abteilung") "\r" F("Anschriftanrede") " " F("Titel") " " F("Vorname") " " F("Name") "\r" +
    "\xae" "Stra" + kSz + "e\xaf\r" F("PLZ") " " F("Ort") "\r" F("Land") "\r\r"
    "Telefon " F("Telefon") ", Mobil " F("Mobil") ", Fax " F("Fax") ", " F("E-Mail") "\r"
    "Geburtstag " F("Geburtstag") ", Gruppen " F("Gruppen") "\r\r"
    F("Briefanrede") "\r\r" F("Notiz") "\rMit freundlichen Gr\x81\xe1" "en";

// `expected` ends with the \x04 that closes a document's last line; the test cuts it off before
// typing, as the document sets that mark itself.
struct Case {
  const char* what;
  Fields fields;
  std::string expected;  // code page 437, \r for paragraph ends
};

// Take runs once, then Fill runs for four records on a document whose text the case before has
// replaced. The form must therefore keep the template itself: a Fill that looked for the fields in
// the document would fail from the second case on.
TEST(FormLetter, EveryFieldOverRecordsGivesTheTypedDocument) {
  // In the second case Mobil and Fax are empty and a comma follows them, so the space before the
  // field goes: "Mobil, Fax,". The lines of Firma, Abteilung, Land and Notiz vanish whole. In the
  // third, an Abteilung of two spaces counts as empty, and Anrede Firma puts nothing in the
  // address.
  const std::vector<Case> cases = {
      {"with title and firm",
       {{"Anrede", "Frau"}, {"Titel", "Dr."}, {"Vorname", "Anna"}, {"Name", "M\xc3\xbcller"},
        {"Firma", "M\xc3\xbcller & S\xc3\xb6hne GmbH"}, {"Abteilung", "Einkauf"},
        {"Stra\xc3\x9f" "e", "Hauptstra\xc3\x9f" "e 5"}, {"PLZ", "10115"}, {"Ort", "Berlin"}, {"Land", "Deutschland"},
        {"Telefon", "030 123"}, {"Mobil", "0171 4"}, {"Fax", "030 124"}, {"E-Mail", "anna@example.de"},
        {"Geburtstag", "01.02.1970"}, {"Gruppen", "Kunden, Presse"}, {"Notiz", "Zeile 1\nZeile 2"}},
       "M\x81ller & S\x94hne GmbH\rEinkauf\rFrau Dr. Anna M\x81ller\rHauptstra\xe1" "e 5\r10115 Berlin\r"
       "Deutschland\r\rTelefon 030 123, Mobil 0171 4, Fax 030 124, anna@example.de\r"
       "Geburtstag 01.02.1970, Gruppen Kunden, Presse\r\rSehr geehrte Frau Dr. M\x81ller,\r\r"
       "Zeile 1\rZeile 2\rMit freundlichen Gr\x81\xe1" "en\x04"},
      {"without title and firm",
       {{"Anrede", "Herr"}, {"Vorname", "Hans"}, {"Name", "Schmidt"}, {"Stra\xc3\x9f" "e", "Weg 1"},
        {"PLZ", "80331"}, {"Ort", "M\xc3\xbcnchen"}, {"Telefon", "089 1"}},
       "Herrn Hans Schmidt\rWeg 1\r80331 M\x81nchen\r\rTelefon 089 1, Mobil, Fax,\r"
       "Geburtstag, Gruppen\r\rSehr geehrter Herr Schmidt,\r\rMit freundlichen Gr\x81\xe1" "en\x04"},
      {"firm only",
       {{"Anrede", "Firma"}, {"Firma", "Beispiel AG"}, {"Abteilung", "  "}, {"Ort", "Bonn"}},
       "Beispiel AG\rBonn\r\rTelefon, Mobil, Fax,\rGeburtstag, Gruppen\r\r"
       "Sehr geehrte Damen und Herren,\r\rMit freundlichen Gr\x81\xe1" "en\x04"},
      {"no name, nothing known",
       {{"Anrede", "Frau"}, {"Vorname", "Eva"}},
       "Frau Eva\r\rTelefon, Mobil, Fax,\rGeburtstag, Gruppen\r\rSehr geehrte Damen und Herren,\r\r"
       "Mit freundlichen Gr\x81\xe1" "en\x04"},
  };
  Document doc(testing::TestRuntime());
  ASSERT_TRUE(doc.TypeText(kEveryField));
  FormLetter form;
  ASSERT_TRUE(form.Take(doc)) << form.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(form.Fill(doc, RecordOf(c.fields))) << form.error();
    // Both views are taken before New, because the expected text is typed into this same document,
    // which keeps the text width equal on both sides.
    const std::string filled = Bytes(doc);
    std::string lines = Lines(doc);
    doc.New();
    ASSERT_TRUE(doc.TypeText(c.expected.substr(0, c.expected.size() - 1)));
    EXPECT_EQ(lines, Lines(doc));
    EXPECT_EQ(filled, Bytes(doc));
  }
}

TEST(FormLetter, EmptyFieldsLeaveNoGap) {
  const Fields known = {{"Vorname", "Eva"}, {"Name", "Lang"}, {"Ort", "Kiel"}};
  // A line with nothing but empty fields and blanks goes together with its paragraph end. The last
  // paragraph has no end of its own, so the one before it goes: "a\r«Titel»" must give "a", since
  // "a\r" would leave an empty second line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {F("Titel") " " F("Vorname") " " F("Name") "\rx", "Eva Lang\rx"},           // the space after goes
      {F("Vorname") " " F("Titel") "\rx", "Eva\rx"},                              // else the space before
      {"(" F("Titel") ")\rx", "()\rx"},                                             // no space: the field alone
      {"a\r" F("Titel") " \t" F("Mobil") "\rb", "a\rb"},                          // a line of empty fields goes
      {"a\r" F("Titel") "\r" F("Abteilung") "\rb", "a\rb"},                       // two of them
      {"a\r" F("Titel") " " F("Ort") "\rb", "a\rKiel\rb"},                        // not when one has a value
      {"a\rTel. " F("Telefon") "\rb", "a\rTel.\rb"},                              // text stays
      {"a\r" F("Titel"), "a"},                                                      // the last paragraph
      {F("Titel"), ""},                                                             // the only one
      {F("Titel") "\r" F("Name"), "Lang"},                                          // the first one
  };
  Document doc(testing::TestRuntime());
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    doc.New();
    ASSERT_TRUE(doc.TypeText(text));
    FormLetter form;
    ASSERT_TRUE(form.Take(doc)) << form.error();
    ASSERT_TRUE(form.Fill(doc, RecordOf(known))) << form.error();
    const std::string lines = Lines(doc);
    doc.New();
    ASSERT_TRUE(doc.TypeText(expected));
    EXPECT_EQ(lines, Lines(doc));
  }
}

TEST(FormLetter, LongValueBreaksItsParagraphAsTyping) {
  const std::string before = "Die Lieferung geht an ";
  const std::string after = " in Berlin, bitte p\x81nktlich und gegen Unterschrift.";
  // 69 characters, more than the widest text width of 65, so the value has to wrap at each of the
  // four widths.
  const std::string street = "Hauptstra\xc3\x9f" "e der Wiedervereinigung 123a, Hinterhaus, dritter Hof links";
  for (const int width : {20, 33, 40, 65}) {
    SCOPED_TRACE(width);
    Document doc(testing::TestRuntime(), Width(width));
    ASSERT_TRUE(doc.TypeText("Betreff\r" + before + "\xae" "Stra\xe1" "e\xaf" + after + "\rGru\xe1"));
    FormLetter form;
    ASSERT_TRUE(form.Take(doc)) << form.error();
    ASSERT_TRUE(form.Fill(doc, RecordOf({{"Stra\xc3\x9f" "e", street}}))) << form.error();
    const std::string lines = Lines(doc);
    const std::string bytes = Bytes(doc);
    doc.New();
    // Typed in code page 437, while the record gave the value in UTF-8: ß has to count as one
    // column, not as two bytes, for the breaks to agree.
    ASSERT_TRUE(doc.TypeText("Betreff\r" + before + "Hauptstra\xe1" "e der Wiedervereinigung 123a, Hinterhaus, "
                             "dritter Hof links" + after + "\rGru\xe1"));
    EXPECT_EQ(lines, Lines(doc));
    EXPECT_EQ(bytes, Bytes(doc));
  }
}

TEST(FormLetter, ValueTakesTheFieldsAttributeAndAlignment) {
  Document doc(testing::TestRuntime(), Width(40));
  ASSERT_TRUE(doc.TypeText("Hallo " F("Vorname") " und Gru\xe1\rMitte " F("Ort") "\rEnde"));
  doc.Move(document::CursorMove::kTextStart);
  // The attribute goes on the placeholder alone. Its nine cells shrink to the three of Eva, which
  // must carry 1 while the spaces on either side keep 0.
  ASSERT_TRUE(doc.Find(F("Vorname"), {}, false));
  ASSERT_TRUE(doc.ToggleAttribute(1));
  doc.DropBlock();
  doc.Move(document::CursorMove::kDown);
  doc.Align(document::Alignment::kCentred);
  FormLetter form;
  ASSERT_TRUE(form.Take(doc)) << form.error();
  ASSERT_TRUE(form.Fill(doc, RecordOf({{"Vorname", "Eva"}, {"Ort", "Kiel"}}))) << form.error();
  EXPECT_EQ(Lines(doc), "Hallo Eva und Gru\xe1\r|Mitte Kiel\r|Ende\x04");
  const std::string first = doc.LineBytes(1);
  // Columns count from 1 and a cell takes two bytes: column 7, the E after the six cells of "Hallo
  // ", has its attribute at byte 7 + 2 x 7 = 21. The cast through unsigned char keeps values above
  // 0x7f from turning negative.
  auto attr = [&](int col) { return static_cast<int>(static_cast<unsigned char>(first[7 + 2 * col])); };
  EXPECT_EQ(attr(6), 0);   // the space before
  EXPECT_EQ(attr(7), 1);   // E
  EXPECT_EQ(attr(9), 1);   // a
  EXPECT_EQ(attr(10), 0);  // the space after
  EXPECT_EQ(doc.LineBytes(2)[3], 4);  // still centred
}

TEST(FormLetter, TransliteratesAndCountsCharactersCodePage437Lacks) {
  Document doc(testing::TestRuntime());
  ASSERT_TRUE(doc.TypeText(F("Firma") "\r" F("Notiz")));
  FormLetter form;
  ASSERT_TRUE(form.Take(doc));
  ASSERT_TRUE(form.Fill(doc, RecordOf({{"Firma", "\xc5\x81\xc3\xb3" "d\xc5\xba" " \xe2\x80\x93 Kraft\xe2\x82\xac"},
                                       {"Notiz", "a\r\nb\tc\x01"}})));
  // The \r\n gives one paragraph end, the tab stays and \x01 becomes a space. The four counted
  // below are Ł, ź, the dash and €, which counts once though it is written as EUR.
  EXPECT_EQ(Lines(doc), "L\xa2" "dz - KraftEUR\r|a\r|b\tc \x04");
  EXPECT_EQ(form.replacements(), 4u);  // all but the o with its accent
  EXPECT_FALSE(form.Fill(doc, RecordOf({{"Firma", "bad \xff"}})));
  EXPECT_NE(form.error().find("Firma"), std::string::npos) << form.error();
}

// Columns count from 1 and point at the opening guillemet: «Name» fills columns 1 to 6, so the
// field after it is reported at 7. Names are case-sensitive; a suggestion comes where just the
// case differs, so Vornam, which lacks a letter, gets none.
TEST(FormLetter, UnknownFieldIsNamedWithItsPlace) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hallo\rLiebe " F("Vornam") ",", "line 2, column 7: unknown field \xc2\xab" "Vornam\xc2\xbb"},
      {"x " F("vorname"), "line 1, column 3: unknown field \xc2\xab" "vorname\xc2\xbb (did you mean \xc2\xab" "Vorname\xc2\xbb?)"},
      {F("Name") F("Stra\xe1" "E"), "line 1, column 7: unknown field \xc2\xab" "Stra\xc3\x9f" "E\xc2\xbb (did you mean \xc2\xab" "Stra\xc3\x9f" "e\xc2\xbb?)"},
  };
  for (const auto& [text, error] : cases) {
    Document doc(testing::TestRuntime());
    ASSERT_TRUE(doc.TypeText(text));
    FormLetter form;
    EXPECT_FALSE(form.Take(doc));
    EXPECT_EQ(form.error(), error);
  }
}

// Left as text, not refused as unknown fields: a phrase with spaces, an opening guillemet without
// a partner in its paragraph, and a pair with nothing inside. The unclosed one must not pair with
// the » of the next line.
TEST(FormLetter, GuillemetsOfQuotationsStayText) {
  Document doc(testing::TestRuntime());
  ASSERT_TRUE(doc.TypeText("Er sagte \xae" "so geht es\xaf zu " F("Name") " \xae" "offen\r\xae\xaf " F("Ort")));
  FormLetter form;
  ASSERT_TRUE(form.Take(doc)) << form.error();
  ASSERT_TRUE(form.Fill(doc, RecordOf({{"Name", "Ott"}, {"Ort", "Ulm"}}))) << form.error();
  EXPECT_EQ(Lines(doc), "Er sagte \xae" "so geht es\xaf zu Ott \xae" "offen\r|\xae\xaf Ulm\x04");
}

// The personal form needs a Name and an Anrede for a person or family; otherwise the general form
// is used. " herrn " is trimmed, matched without case and turned into Herr, and Familie drops the
// title.
TEST(Salutation, FromAnredeTitelAndName) {
  const std::vector<std::pair<Fields, std::string>> cases = {
      {{{"Anrede", "Frau"}, {"Titel", "Dr."}, {"Name", "M\xc3\xbcller"}}, "Sehr geehrte Frau Dr. M\xc3\xbcller,"},
      {{{"Anrede", "Herr"}, {"Name", "Schmidt"}}, "Sehr geehrter Herr Schmidt,"},
      {{{"Anrede", " herrn "}, {"Titel", "Prof. Dr."}, {"Name", "Roth"}}, "Sehr geehrter Herr Prof. Dr. Roth,"},
      {{{"Anrede", "Familie"}, {"Titel", "Dr."}, {"Name", "Berg"}}, "Sehr geehrte Familie Berg,"},
      {{{"Anrede", "Firma"}, {"Name", "Berg"}}, "Sehr geehrte Damen und Herren,"},
      {{{"Anrede", "Frau"}}, "Sehr geehrte Damen und Herren,"},
      {{{"Name", "Berg"}}, "Sehr geehrte Damen und Herren,"},
      {{{"Anrede", "Divers"}, {"Name", "Berg"}}, "Sehr geehrte Damen und Herren,"},
  };
  for (const auto& [fields, expected] : cases) EXPECT_EQ(Salutation(RecordOf(fields)), expected);
  EXPECT_EQ(AddressLineAnrede(RecordOf({{"Anrede", "Herr"}})), "Herrn");
  EXPECT_EQ(AddressLineAnrede(RecordOf({{"Anrede", "Frau"}})), "Frau");
  EXPECT_EQ(AddressLineAnrede(RecordOf({{"Anrede", "Firma"}})), "");
}

}  // namespace
}  // namespace bureau::letters
