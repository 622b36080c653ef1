// What a form takes from a person beyond what the store takes: a German PLZ
// of five digits, an e-mail address of the usual shape.
#include <gtest/gtest.h>

#include <string>

#include "addresses/address.h"

namespace bureau::addresses {
namespace {

TEST(EntryChecks, PlzInGermanyAndTheShapeOfAnEmailAddress) {
  struct Case {
    const char* land;
    const char* plz;
    const char* email;
    const char* problem;  // the start of the reason, "" when it passes
  } cases[] = {
      {"", "50667", "", ""},
      {"", "", "", ""},                       // nothing typed: nothing to check
      {"", " 50667 ", "", ""},                // blanks at the ends
      {"", "5066", "", "PLZ"},
      {"", "506678", "", "PLZ"},
      {"", "5o667", "", "PLZ"},
      {"Deutschland", "123", "", "PLZ"},
      {"DE", "123", "", "PLZ"},
      {"D", "123", "", "PLZ"},
      {"Schweiz", "8001", "", ""},            // other countries keep their own forms
      {"Niederlande", "1012 AB", "", ""},
      {"", "", "anna@example.de", ""},
      {"", "", "a.b-c@mail.example.co.uk", ""},
      {"", "", "anna", "E-Mail"},
      {"", "", "@example.de", "E-Mail"},
      {"", "", "anna@example", "E-Mail"},
      {"", "", "anna@.de", "E-Mail"},
      {"", "", "anna@example.", "E-Mail"},
      {"", "", "an na@example.de", "E-Mail"},
      {"", "", "anna@@example.de", "E-Mail"},
      {"", "", "a@b.de, c@d.de", "E-Mail"},
  };
  for (const Case& c : cases) {
    Address a;
    a.name = "Müller";
    a.land = c.land;
    a.plz = c.plz;
    a.email = c.email;
    const std::string problem = CheckEntry(a);
    EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem)
        << c.land << " / " << c.plz << " / " << c.email << ": " << problem;
    EXPECT_EQ(problem.empty(), *c.problem == '\0') << c.land << " / " << c.plz << " / " << c.email;
  }
}

}  // namespace
}  // namespace bureau::addresses
