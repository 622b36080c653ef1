// The calendar shows the address book's birthdays: a mark in the month
// view, the names and ages of the chosen day, in the day's window.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/cli_run.h"

namespace bureau::app {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::RunBureau;

TEST(KalenderBirthdays, MarkedInTheMonthAndNamedForTheDay) {
  const fs::path dir = fs::temp_directory_path() / ("bureau_birthdays_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string book = (dir / "book.db").string();
  const CliRun made = RunBureau({"run", "-e",
      "local b = assert(Addresses(arg[1]))\n"
      "assert(b:add{Vorname = 'Anna', Name = 'M\xc3\xbcller', Geburtstag = '1980-05-17'})\n"
      "assert(b:add{Firma = 'Beispiel AG', Geburtstag = '17.05.1990'})\n"
      "assert(b:add{Name = 'Ohne', Geburtstag = '1975-06-17'})\n"
      "b:close()", book});
  ASSERT_EQ(made.code, 0) << made.err;

  const CliRun month = RunBureau({"kalender", "--keys", "-", "--dump", "--db", book, "--heute", "2026-05-16"}, "");
  ASSERT_EQ(month.code, 0) << month.err;
  EXPECT_NE(month.out.find("16\xc2\xab  17*"), std::string::npos) << month.out;  // today, then the mark
  EXPECT_NE(month.out.find("*      Geburtstag"), std::string::npos) << month.out;

  const CliRun day = RunBureau({"kalender", "--keys", "-", "--dump", "--db", book, "--heute", "2026-05-17"}, "<Enter>");
  ASSERT_EQ(day.code, 0) << day.err;
  EXPECT_NE(day.out.find("Geburtstag: Beispiel AG (36), Anna M\xc3\xbcller (46)"), std::string::npos) << day.out;
  EXPECT_EQ(day.out.find("Ohne"), std::string::npos) << "June's birthday shows in May";

  // No book of that name: no birthdays, and none is made.
  const CliRun none = RunBureau({"kalender", "--keys", "-", "--dump", "--db", (dir / "fehlt.db").string()}, "");
  EXPECT_EQ(none.code, 0) << none.err;
  EXPECT_EQ(none.out.find("Geburtstag"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "fehlt.db"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bureau::app
