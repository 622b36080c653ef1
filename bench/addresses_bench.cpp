// The address store at the size of a large address book: 100,000 addresses.
//   CsvImport       reading a CSV file of 100,000 rows and importing it into
//                   a new address file (one transaction), per file;
//   SearchAsYouType the search run at each key of a name typed letter by
//                   letter (the first 20 of the list in name order and the
//                   count the list shows), per key;
//   PageThrough     a page of 20 far down the whole list, by offset.
// The address file lies in /tmp; the goals are 5 s for the import and 10 ms
// a key.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "addresses/address_store.h"
#include "addresses/interchange.h"

namespace {

using namespace bureau::addresses;

constexpr int kAddresses = 100000;

// A German-looking address book: common names, places and streets.
std::string MakeCsv() {
  static const char* const kNames[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner",
                                       "Becker", "Schulz", "Hoffmann", "Schäfer", "Koch", "Bauer", "Richter",
                                       "Klein", "Wolf", "Schröder", "Neumann", "Schwarz", "Zimmermann"};
  static const char* const kFirst[] = {"Anna", "Jürgen", "Hans", "Maria", "Peter", "Ursula", "Klaus", "Monika",
                                       "Stefan", "Sabine", "Thomas", "Jörg"};
  static const char* const kPlaces[] = {"Köln", "Berlin", "München", "Hamburg", "Düsseldorf", "Essen", "Bonn",
                                        "Münster", "Lübeck", "Würzburg"};
  std::mt19937 rng(5);
  CsvOptions options;
  std::string csv = CsvHeader(options);
  for (int k = 0; k < kAddresses; ++k) {
    Address a;
    a.anrede = rng() % 2 ? "Herr" : "Frau";
    a.vorname = kFirst[rng() % std::size(kFirst)];
    a.name = std::string(kNames[rng() % std::size(kNames)]) + (rng() % 3 ? "" : "-" + std::to_string(k % 977));
    a.strasse = "Hauptstraße " + std::to_string(k);
    a.plz = std::to_string(10000 + rng() % 89999);
    a.ort = kPlaces[rng() % std::size(kPlaces)];
    a.email = "p" + std::to_string(k) + "@example.de";
    if (k % 4 == 0) a.gruppen = {"Kunden"};
    a.notiz = k % 10 == 0 ? "Rückruf erbeten" : "";
    csv += CsvLine(a, options);
  }
  return csv;
}

std::string FreshFile(const char* name) {
  const std::string path = std::string("/tmp/bureau_bench_") + std::to_string(getpid()) + "_" + name;
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
  return path;
}

void CsvImport(benchmark::State& state) {
  const std::string csv = MakeCsv();
  for (auto _ : state) {
    const std::string path = FreshFile("import.db");
    AddressStore store;
    ReadReport report;
    std::vector<Duplicate> duplicates;
    std::int64_t added = 0;
    if (!store.Open(path) || !ReadCsv(csv, report) || !store.Import(report.items, duplicates, added) ||
        added != kAddresses) {
      state.SkipWithError("the import failed");
      return;
    }
  }
}
BENCHMARK(CsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// The address file of the searches, made once.
AddressStore& Book() {
  static AddressStore store = [] {
    AddressStore s;
    const std::string path = FreshFile("book.db");
    ReadReport report;
    std::vector<Duplicate> duplicates;
    std::int64_t added = 0;
    s.Open(path);
    ReadCsv(MakeCsv(), report);
    s.Import(report.items, duplicates, added);
    return s;
  }();
  return store;
}

void SearchAsYouType(benchmark::State& state) {
  AddressStore& store = Book();
  const std::string typed = state.range(0) == 0 ? "Schröder" : "Mü Kö";
  std::vector<Address> page;
  std::int64_t keys = 0;
  for (auto _ : state) {
    for (std::size_t end = 1; end <= typed.size(); ++end) {
      if (end < typed.size() && (static_cast<unsigned char>(typed[end]) & 0xC0) == 0x80) continue;
      AddressQuery q;
      q.text = typed.substr(0, end);
      q.limit = 20;
      std::int64_t count = 0;
      store.Search(q, page);
      store.Count(q, count);
      benchmark::DoNotOptimize(count);
      ++keys;
    }
  }
  state.SetItemsProcessed(keys);  // items per second: keys answered per second
}
BENCHMARK(SearchAsYouType)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PageThrough(benchmark::State& state) {
  AddressStore& store = Book();
  std::vector<Address> page;
  for (auto _ : state) {
    AddressQuery q;
    q.limit = 20;
    q.offset = 90000;
    store.Search(q, page);
  }
}
BENCHMARK(PageThrough)->Unit(benchmark::kMillisecond);

}  // namespace
