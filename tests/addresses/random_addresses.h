// Random addresses for the round trips: umlauts, sharp s, accents,
// separators, quotes, backslashes and line breaks where a person might
// type them.
#ifndef BUREAU_TESTS_ADDRESSES_RANDOM_ADDRESSES_H_
#define BUREAU_TESTS_ADDRESSES_RANDOM_ADDRESSES_H_

#include <random>
#include <string>
#include <vector>

#include "addresses/address.h"

namespace bureau::testing {

// Joins one to eight pieces, each taken whole so that a multi-byte umlaut is never cut. The result
// is never empty.
inline std::string RandomWord(std::mt19937& rng) {
  static const std::vector<std::string> kPieces = {"a", "e", "i", "o", "u", "n", "r", "s", "t", "M", "K", "B",
                                                   "ä", "ö", "ü", "Ä", "Ö", "Ü", "ß", "é", "ue", "oe", "l"};
  std::string word;
  // The remainder is 0 to 7, so a remainder of 7 gives eight pieces.
  const int n = 1 + static_cast<int>(rng() % 8);
  for (int k = 0; k < n; ++k) word += kPieces[rng() % kPieces.size()];
  return word;
}

// Words joined by blanks and, with `odd`, the characters the file formats
// must escape.
inline std::string RandomText(std::mt19937& rng, bool odd) {
  // The blank stands twice, so it is drawn for two of nine remainders and the others for one each.
  static const std::vector<std::string> kJoins = {" ", " ", "-", ", ", "; ", "\"", "\\", "\n", ": "};
  std::string text = RandomWord(rng);
  // Zero to two further words; a join always has a word on both sides, so the text never starts or
  // ends with one.
  const int n = static_cast<int>(rng() % 3);
  for (int k = 0; k < n; ++k) {
    text += odd ? kJoins[rng() % kJoins.size()] : " ";
    text += RandomWord(rng);
  }
  return text;
}

// All fields draw from the one generator in turn, so a draw added or removed here changes every
// later value for the same seed.
inline addresses::Address RandomAddress(std::mt19937& rng) {
  static const std::vector<std::string> kAnrede = {"", "Herr", "Frau", "Firma"};
  static const std::vector<std::string> kTitel = {"", "Dr.", "Prof. Dr.", "Dipl.-Ing."};
  static const std::vector<std::string> kGroups = {"Kunden", "Lieferanten", "Weihnachtskarte", "Verein Süd"};
  addresses::Address a;
  // Empty for one remainder in three, otherwise one to three words.
  auto maybe = [&](bool odd) { return rng() % 3 == 0 ? std::string() : RandomText(rng, odd); };
  a.anrede = kAnrede[rng() % kAnrede.size()];
  a.titel = kTitel[rng() % kTitel.size()];
  a.vorname = maybe(false);
  a.name = rng() % 5 == 0 ? std::string() : RandomText(rng, false);
  // An empty name forces a company, so at least one of the two is always filled.
  a.firma = a.name.empty() ? RandomText(rng, true) : maybe(true);
  a.abteilung = maybe(true);
  a.strasse = maybe(true);
  // 10000 plus 0 to 89999 keeps the code at five digits without a leading zero.
  a.plz = rng() % 4 == 0 ? std::string() : std::to_string(10000 + rng() % 90000);
  a.ort = maybe(false);
  a.land = rng() % 2 == 0 ? std::string() : "Deutschland";
  a.telefon = rng() % 2 == 0 ? std::string() : "+49 30 " + std::to_string(rng() % 1000000);
  a.mobil = rng() % 2 == 0 ? std::string() : "0171 " + std::to_string(rng() % 1000000);
  a.fax = rng() % 3 == 0 ? "030-" + std::to_string(rng() % 100000) : std::string();
  a.email = rng() % 2 == 0 ? std::string() : "p" + std::to_string(rng()) + "@example.de";
  // Days stop at 28, so the date exists in every month, February included. The braces evaluate
  // year, month and day in that order.
  if (rng() % 2 == 0) a.geburtstag = addresses::Date{1900 + static_cast<int>(rng() % 120), 1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28)};
  // Each group is drawn for on its own: an address may have none or all four, in this order and
  // without repeats.
  for (const std::string& g : kGroups) {
    if (rng() % 3 == 0) a.gruppen.push_back(g);
  }
  a.notiz = maybe(true);
  return a;
}

}  // namespace bureau::testing

#endif  // BUREAU_TESTS_ADDRESSES_RANDOM_ADDRESSES_H_
