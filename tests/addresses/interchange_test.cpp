/*
 * Checks the CSV and vCard readers and writers. Random addresses are written out and read back,
 * and hand-made files show how foreign columns, encodings and card styles are mapped to an
 * Address. The readers return false on bad input and leave the details in a ReadReport, whose
 * items, errors, notes and line numbers the tests inspect.
 */
#include "addresses/interchange.h"

#include <gtest/gtest.h>

#include <random>

#include "addresses/random_addresses.h"

namespace bureau::addresses {
namespace {

// Puts a report's errors into one text, so that a failed read shows its reasons in the test
// output.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return all;
}

TEST(Interchange, RandomAddressesSurviveCsvAndVcard) {
  std::mt19937 rng(1234);
  std::vector<Address> originals;
  for (int k = 0; k < 300; ++k) originals.push_back(testing::RandomAddress(rng));
  for (char sep : {';', ',', '\t'}) {
    CsvOptions options;
    options.separator = sep;
    // The semicolon file gets a byte order mark and the other two do not, so the reader has to
    // manage both.
    options.byte_order_mark = sep == ';';
    std::string file = CsvHeader(options);
    for (const Address& a : originals) file += CsvLine(a, options);
    ReadReport report;
    ASSERT_TRUE(ReadCsv(file, report)) << Joined(report.errors);
    // The reader is not told the separator; it has to find it from the file.
    EXPECT_EQ(report.separator, sep);
    EXPECT_EQ(report.encoding, "UTF-8");
    // The header written by CsvHeader must be understood in full by the reader, or a field would
    // be lost on the way back.
    EXPECT_TRUE(report.unknown_columns.empty());
    ASSERT_EQ(report.items.size(), originals.size());
    for (std::size_t k = 0; k < originals.size(); ++k) {
      ASSERT_TRUE(report.items[k].address.SameEntries(originals[k])) << "separator " << sep << ", address " << k
                                                                     << ": " << CsvLine(originals[k], options);
    }
  }
  for (VcardVersion version : {VcardVersion::k30, VcardVersion::k40}) {
    std::string file;
    for (const Address& a : originals) file += Vcard(a, version);
    // Measures each written line from the end of the previous CR LF to the next one. With breaks
    // at 11 and 24 the second line has 24 - 13 = 11 bytes. The vCard standard wants lines folded
    // at 75 bytes, not counting the break.
    for (std::size_t at = 0; (at = file.find("\r\n", at)) != std::string::npos; at += 2) {
      const std::size_t start = file.rfind("\r\n", at == 0 ? 0 : at - 1);
      ASSERT_LE(at - (start == std::string::npos ? 0 : start + 2), 75u) << "a line longer than 75 bytes";
    }
    ReadReport report;
    ASSERT_TRUE(ReadVcards(file, report)) << Joined(report.errors);
    ASSERT_EQ(report.items.size(), originals.size());
    for (std::size_t k = 0; k < originals.size(); ++k) {
      ASSERT_TRUE(report.items[k].address.SameEntries(originals[k])) << Vcard(originals[k], version);
    }
  }
}

TEST(Interchange, ReadsAGermanSpreadsheetFile) {
  // Windows-1252, semicolons, a quoted line break, CR LF, a column of its own,
  // titles as the spreadsheet's user wrote them, an empty line.
  const std::string file =
      "Anrede;Nachname;Vorname;Stra\xDF" "e;PLZ;Ort;Geburtsdatum;Kundennummer;Bemerkung\r\n"
      "Frau;M\xFCller;J\xFCrgen;Gro\xDF" "e Str. 1;50667;K\xF6ln;01.02.1970;K-17;\"Zeile 1\r\nZeile 2 \x80\"\r\n"
      "\r\n"
      "Herr;\xD6zdemir;;Am Ring 3;;Z\xFCrich;;K-18;\"sagt \"\"Gr\xFC\xDF Gott\"\"\"\r\n";
  ReadReport report;
  ASSERT_TRUE(ReadCsv(file, report)) << Joined(report.errors);
  // Bytes such as 0xFC before a plain letter are not valid UTF-8, so the file is taken as
  // Windows-1252.
  EXPECT_EQ(report.encoding, "Windows-1252");
  EXPECT_EQ(report.separator, ';');
  ASSERT_EQ(report.unknown_columns.size(), 1u);
  // A column without a matching field is reported, counted from 1, but does not make the read
  // fail.
  EXPECT_EQ(report.unknown_columns[0], "column 8 'Kundennummer'");
  ASSERT_EQ(report.items.size(), 2u);
  const Address& a = report.items[0].address;
  EXPECT_EQ(a.name, "Müller");
  EXPECT_EQ(a.vorname, "Jürgen");
  EXPECT_EQ(a.strasse, "Große Str. 1");
  EXPECT_EQ(a.ort, "Köln");
  EXPECT_EQ(a.geburtstag, (Date{1970, 2, 1}));
  // The CR LF inside the quotes becomes a single line feed, and byte 0x80 is the euro sign in
  // Windows-1252.
  EXPECT_EQ(a.notiz, "Zeile 1\nZeile 2 €");
  EXPECT_EQ(report.items[1].line, 5);  // the quoted line break counts
  EXPECT_EQ(report.items[1].address.name, "Özdemir");
  EXPECT_EQ(report.items[1].address.notiz, "sagt \"Grüß Gott\"");
}

TEST(Interchange, ReadsOtherProgramsVcards) {
  // Folded with a tab, a group prefix, types in 2.1 style and pref, a
  // salutation in the name's prefix, a birthday without a year.
  const std::string file =
      "BEGIN:VCARD\n"
      "VERSION:3.0\n"
      "N:Schmidt;Hans;Peter;Herr Dr.;\n"
      "FN:Dr. Hans Peter Schmidt\n"
      "item1.ADR;type=HOME:;;Lange Stra\xC3\x9F" "e 12;Berl\n"
      "\tin;;10115;Deutschland\n"
      "TEL;TYPE=work,voice:030 1\n"
      "TEL;TYPE=cell:0170 2\n"
      "EMAIL;TYPE=internet,pref:hans@example.de\n"
      "BDAY:--0503\n"
      "CATEGORIES:Kunden,Verein S\xC3\xBC" "d,Kunden\n"
      "NOTE:a\\nb\\;c\\\\\n"
      "END:VCARD\n"
      "BEGIN:VCARD\n"
      "VERSION:4.0\n"
      "FN:Bäckerei Kunz\n"
      "ORG:Bäckerei Kunz;Versand\n"
      "END:VCARD\n";
  ReadReport report;
  ASSERT_TRUE(ReadVcards(file, report)) << Joined(report.errors);
  ASSERT_EQ(report.items.size(), 2u);
  const Address& a = report.items[0].address;
  // The prefix "Herr Dr." is split into salutation and title, and the middle name Peter joins the
  // first name.
  EXPECT_EQ(a.anrede, "Herr");
  EXPECT_EQ(a.titel, "Dr.");
  EXPECT_EQ(a.vorname, "Hans Peter");
  EXPECT_EQ(a.strasse, "Lange Straße 12");
  // A line that starts with a blank or tab continues the one before, and that one character is
  // dropped: "Berl" and "in" become "Berlin".
  EXPECT_EQ(a.ort, "Berlin");
  EXPECT_EQ(a.plz, "10115");
  EXPECT_EQ(a.telefon, "030 1");
  EXPECT_EQ(a.mobil, "0170 2");
  // "--0503" has no year and so makes no Date. The card is still read, and the loss is recorded as
  // a note and not as an error.
  EXPECT_FALSE(a.geburtstag.has_value());
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_EQ(a.gruppen, (std::vector<std::string>{"Kunden", "Verein Süd"}));
  EXPECT_EQ(a.notiz, "a\nb;c\\");
  // The first card takes 13 lines, as its folded address line counts as two.
  EXPECT_EQ(report.items[1].line, 14);
  EXPECT_EQ(report.items[1].address.firma, "Bäckerei Kunz");
  EXPECT_EQ(report.items[1].address.abteilung, "Versand");
  // This card has FN but no N. As FN repeats the company from ORG, it must not turn up as a
  // person's name.
  EXPECT_EQ(report.items[1].address.name, "");
}

TEST(Interchange, BadFilesNameTheLine) {
  struct Case {
    bool vcard;
    // A std::string and not a char pointer, so that a case can hold a zero byte by giving its
    // length.
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {false, "Name;Notiz\nA;\"offen\nB;x\n", "line 2: a quoted field is not closed"},
      {false, "Name;Ort\nA;B\nC;\"D\"x\n", "line 3: text after the closing quote of a field"},
      {false, "\xFF\xFEN\0a\0", "line 1: the file is UTF-16; save it as UTF-8 or Windows-1252"},
      {false, std::string("Name\nA\0B\n", 9), "line 2: a zero byte: this is no text file (UTF-16?)"},
      {false, "Name;Ort\nMüller;Köln\nM\xFCller;K\xF6ln\n",
       "line 3: byte 0xFC is not UTF-8, but the lines before are: the file mixes encodings"},
      {false, "Name;Ort\nM\x81ller;x\n", "line 2: byte 0x81 is neither UTF-8 nor Windows-1252"},
      {false, "Name;Geburtstag\nA;31.02.1990\n", "line 2: Geburtstag: '31.02.1990' is no date"},
      {false, "Name;Ort\nA;B;C\n", "line 2: 3 fields, but the first line names 2"},
      {false, "Kundennummer;Umsatz\n1;2\n", "line 1: no column names a field"},
      {false, "", "the file holds no lines"},
      {true, "BEGIN:VCARD\nVERSION:3.0\nN:A;B;;;\nkaputt\nEND:VCARD\n", "line 4: no ':' in the line: 'kaputt'"},
      {true, "BEGIN:VCARD\nVERSION:3.0\nN:A;B;;;\n", "line 1: the vCard begun here has no END:VCARD"},
      {true, "BEGIN:VCARD\nVERSION:2.1\nN:A;B;;;\nEND:VCARD\n", "line 1: vCard 2.1 is not read (3.0 and 4.0 are)"},
      {true, "BEGIN:VCARD\nVERSION:3.0\nN;ENCODING=QUOTED-PRINTABLE:M=C3=BC\nEND:VCARD\n",
       "line 3: N: the encoding QUOTED-PRINTABLE is not read"},
      {true, "BEGIN:VCARD\nVERSION:3.0\nN:M\xFC;;;;\nEND:VCARD\n", "line 3: byte 0xFC is not UTF-8"},
      {true, "BEGIN:VCARD\nVERSION:3.0\nN:A;;;;\nBDAY:1990-13-01\nEND:VCARD\n",
       "line 4: BDAY: '1990-13-01' is no date"},
      {true, "N:A;;;;\n", "line 1: 'N' outside a vCard"},
  };
  for (const Case& c : cases) {
    ReadReport report;
    const bool ok = c.vcard ? ReadVcards(c.bytes, report) : ReadCsv(c.bytes, report);
    EXPECT_FALSE(ok) << c.error;
    ASSERT_FALSE(report.errors.empty()) << c.error;
    // Only the beginning is compared, so a message may go on after the expected part.
    EXPECT_EQ(report.errors[0].substr(0, c.error.size()), c.error) << Joined(report.errors);
  }
  // Many bad lines: the first twenty and a count.
  std::string many = "Name;Geburtstag\n";
  for (int k = 0; k < 30; ++k) many += "A;x\n";
  ReadReport report;
  EXPECT_FALSE(ReadCsv(many, report));
  // 30 bad lines give the first 20 errors and one closing entry for the other 10.
  ASSERT_EQ(report.errors.size(), kMaxErrors + 1);
  EXPECT_EQ(report.errors.back(), "and 10 more errors");
}

TEST(Interchange, FieldNamesAndDates) {
  struct Case {
    const char* name;
    std::optional<Field> field;
  };
  const Case cases[] = {
      {"Straße", Field::kStrasse}, {"STRASSE", Field::kStrasse},   {"E-Mail", Field::kEmail},
      {"e_mail", Field::kEmail},   {"First Name", Field::kVorname}, {"Postleitzahl", Field::kPlz},
      {"Mobile", Field::kMobil},   {"Kundennummer", std::nullopt},  {"", std::nullopt},
  };
  // With true, English names count as well. Case, hyphens, underscores and blanks make no
  // difference, and ß equals ss.
  for (const Case& c : cases) EXPECT_EQ(FindField(c.name, true), c.field) << c.name;
  EXPECT_EQ(FindField("First Name"), std::nullopt);  // English only when asked for
  EXPECT_EQ(ParseDate("1980-05-17"), (Date{1980, 5, 17}));
  EXPECT_EQ(ParseDate("17.5.1980"), (Date{1980, 5, 17}));
  EXPECT_EQ(ParseDate("19800517"), (Date{1980, 5, 17}));
  EXPECT_EQ(ParseDate("2000-02-29T00:00:00Z"), (Date{2000, 2, 29}));
  // 1900 was no leap year, unlike 2000, which is divisible by 400. A two-digit year and the year 0
  // are refused. One-digit days and months pass in the form with dots but not in the one with
  // hyphens.
  for (const char* bad : {"1900-02-29", "17.05.80", "0000-01-01", "1980-5-17", "heute"}) {
    EXPECT_EQ(ParseDate(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace bureau::addresses
