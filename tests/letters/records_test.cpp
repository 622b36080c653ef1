// Records from a CSV file and the choice among them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "letters/records.h"

namespace bureau::letters {
namespace {

// The path holds the process id, so test processes running at once do not overwrite each other's
// file; TearDown removes it after each test.
class Csv : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }
  // The names of the records the file gives, chosen by group and text.
  std::vector<std::string> Names(const std::string& bytes, const std::string& group = "",
                                 const std::string& text = "") {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before Open reads it.
    std::ofstream(path_, std::ios::binary) << bytes;
    CsvRecords csv;
    EXPECT_TRUE(csv.Open(path_)) << csv.error();
    ChosenRecords chosen(csv, group, text);
    std::vector<std::string> names;
    Record record;
    while (chosen.Next(record)) names.push_back(record.Get("Name") + "|" + record.Get("Ort"));
    // Next gives false at the end and at a bad row alike; the error text tells them apart.
    error_ = chosen.error();
    return names;
  }
  std::string path_ = "/tmp/bureau_records_" + std::to_string(::getpid()) + ".csv";
  std::string error_;
};

TEST_F(Csv, ReadsQuotedFieldsAndLineEnds) {
  using V = std::vector<std::string>;
  // The byte order mark is not part of the first name, the blank line gives no record, and the
  // short row C gets an empty Ort.
  EXPECT_EQ(Names("\xef\xbb\xbfName,Ort\r\nA,B\r\n\r\n\"x, \"\"y\"\"\",\"zwei\nZeilen\"\nC\n"),
            V({"A|B", "x, \"y\"|zwei\nZeilen", "C|"}));
  EXPECT_EQ(Names("Name,Ort\nA,B"), V({"A|B"}));  // no line end at the end
  EXPECT_EQ(Names("Ort,Name\n,\n"), V({"|"}));
}

TEST_F(Csv, NamesTheLineOfABadRow) {
  EXPECT_EQ(Names("Name\nA\n\"B\nC"), std::vector<std::string>({"A|"}));
  EXPECT_NE(error_.find(": line 3: a quote that is never closed"), std::string::npos) << error_;
  Names("Name,Ort\nA,B,C\n");
  EXPECT_NE(error_.find(": line 2: 3 fields, but the first line names 2"), std::string::npos) << error_;
  Names("Name\n\xc3(\n");
  EXPECT_NE(error_.find(": line 2: field 1 is no UTF-8"), std::string::npos) << error_;
}

TEST_F(Csv, ChoosesByGroupAndByTextWithoutCase) {
  const std::string csv =
      "Name,Ort,Gruppen,Notiz\nM\xc3\xbcller,K\xc3\xb6ln,\"Kunden, Presse\",\nOtt,Ulm,Kundendienst;Presse,"
      "sehr m\xc3\xbc" "de\nBerg,Bonn,,\n";
  using V = std::vector<std::string>;
  // A group has to match as a whole: "kunden" does not choose Kundendienst. Both comma and
  // semicolon separate groups.
  EXPECT_EQ(Names(csv, "kunden"), V({"M\xc3\xbcller|K\xc3\xb6ln"}));
  EXPECT_EQ(Names(csv, "PRESSE"), V({"M\xc3\xbcller|K\xc3\xb6ln", "Ott|Ulm"}));
  EXPECT_EQ(Names(csv, "", "M\xc3\x9c"), V({"M\xc3\xbcller|K\xc3\xb6ln", "Ott|Ulm"}));  // Name, Notiz
  EXPECT_EQ(Names(csv, "", "k\xc3\x96ln"), V({"M\xc3\xbcller|K\xc3\xb6ln"}));
  EXPECT_EQ(Names(csv, "", "nirgends"), V({}));
}

}  // namespace
}  // namespace bureau::letters
