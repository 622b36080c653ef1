/*
 * Runs AddressStore against SQLite files in a temporary directory that each test gets for itself.
 * Results are checked from outside the object that wrote them: through a second store on the same
 * path, through forked processes, or through plain SQLite calls. Two tests replay seeded random
 * adds, changes and deletes on both the store and an in-memory Model, then compare what searches
 * return. The Model takes ids and versions from the store, so it has to be updated after a store
 * call has succeeded, not before.
 */
#include "addresses/address_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "addresses/random_addresses.h"

namespace bureau::addresses {
namespace {

namespace fs = std::filesystem;

// Gives a test a fresh directory and a path in it. No file exists at path_ until the test makes
// one, so the first Open there also has to create the database.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/bureau_addresses_XXXXXX";
    // mkdtemp writes the directory's real name over the X's, which is why pattern is a writable
    // array and is read only after the call.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "bureau.db").string();
  }
  void TearDown() override {
    std::error_code ec;
    // Removing entries needs write and search rights on the directory itself, so the owner's
    // rights are added first. Both calls report into ec, so a failed cleanup does not throw out of
    // the teardown.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::string path_;
};

// An address with its entries filled in: umlauts, ß, a leap day, two groups and a line break in
// the note. The id, version and time stamps are left to the store, so a fresh Mueller() can be
// compared with a stored one through SameEntries.
Address Mueller() {
  Address a;
  a.anrede = "Frau";
  a.titel = "Dr.";
  a.vorname = "Jürgen-Änne";
  a.name = "Müller-Lüdenscheidt";
  a.firma = "Öl & Söhne GmbH";
  a.abteilung = "Einkauf";
  a.strasse = "Große Straße 5";
  a.plz = "50667";
  a.ort = "Köln";
  a.land = "Deutschland";
  a.telefon = "+49 221 12345";
  a.mobil = "0171 55555";
  a.fax = "0221 12346";
  a.email = "änne@müller.de";
  a.geburtstag = Date{1980, 2, 29};
  a.gruppen = {"Kunden", "Weihnachtskarte"};
  a.notiz = "Zwei Zeilen:\nÄrger über Fußböden";
  return a;
}

// Runs SQL on the file as another program would.
bool Sql(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // The && skips the SQL when opening failed. sqlite3_open can hand back a handle even on failure,
  // so the close below runs on both paths.
  bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Lists the hits in the order the store delivers them, with the company standing in where the name
// is empty. A failed read is reported with the store's error but does not end the test, and the
// names gathered so far are returned.
std::vector<std::string> Names(AddressStore& store, const AddressQuery& q) {
  std::vector<std::string> names;
  EXPECT_TRUE(store.ForEach(q, [&](const Address& a) {
    names.push_back(a.name.empty() ? a.firma : a.name);
    return true;
  })) << store.error();
  return names;
}

TEST_F(StoreTest, EveryFieldComesBackAsStored) {
  AddressStore store;
  ASSERT_TRUE(store.Open(path_)) << store.error();
  Address a = Mueller();
  ASSERT_TRUE(store.Add(a)) << store.error();
  EXPECT_GT(a.id, 0);
  // A new address starts at version 1 and a successful Change raises it; the later tests about
  // competing changes build on this number.
  EXPECT_EQ(a.version, 1);
  EXPECT_EQ(a.created.size(), 20u);
  store.Close();

  AddressStore again;  // from the file, not from memory
  ASSERT_TRUE(again.Open(path_)) << again.error();
  Address b;
  ASSERT_TRUE(again.Get(a.id, b)) << again.error();
  EXPECT_TRUE(b.SameEntries(Mueller()));
  EXPECT_EQ(b.version, 1);
  EXPECT_EQ(b.created, a.created);
  // Fields are looked up by their German labels, and the spelling may vary: ß or ss, small
  // letters, a hyphen.
  EXPECT_EQ(FieldValue(b, "Straße"), "Große Straße 5");
  EXPECT_EQ(FieldValue(b, "Strasse"), "Große Straße 5");
  EXPECT_EQ(FieldValue(b, "e-mail"), "änne@müller.de");
  EXPECT_EQ(FieldValue(b, "Geburtstag"), "29.02.1980");
  EXPECT_EQ(FieldValue(b, "Gruppen"), "Kunden, Weihnachtskarte");
  // Add wrote the time stamps into the caller's copy, so a can be compared with what the second
  // store read from the file.
  EXPECT_EQ(FieldValue(b, "Geändert"), a.changed);
  // An unknown label gives nullopt, which a caller can tell apart from a known field that is
  // empty.
  EXPECT_EQ(FieldValue(b, "Kundennummer"), std::nullopt);
}

// Every case starts from the complete Mueller() and spoils one thing, so a refusal can be traced
// to that thing. After all refusals the book must still be empty.
TEST_F(StoreTest, RefusesWhatCannotBeStored) {
  AddressStore store;
  ASSERT_TRUE(store.Open(path_));
  struct Case {
    const char* what;
    void (*spoil)(Address&);
  };
  // The zero byte needs the explicit length 4, as a plain literal would end at "K". 1981 is no
  // leap year, so 29 February does not exist. A comma is refused in a group name because groups
  // are shown as one list joined by commas.
  const Case cases[] = {
      {"empty", [](Address& a) { a = Address(); }},
      {"not UTF-8", [](Address& a) { a.name = "M\xFCller"; }},
      {"zero byte", [](Address& a) { a.ort = std::string("K\0ln", 4); }},
      {"no such day", [](Address& a) { a.geburtstag = Date{1981, 2, 29}; }},
      {"comma in group", [](Address& a) { a.gruppen = {"Kunden, alt"}; }},
      {"empty group", [](Address& a) { a.gruppen = {""}; }},
  };
  for (const Case& c : cases) {
    Address a = Mueller();
    c.spoil(a);
    EXPECT_FALSE(store.Add(a)) << c.what;
    EXPECT_EQ(store.error_kind(), StoreError::kInvalid) << c.what;
  }
  // Starts at -1 so that the 0 expected below has to come from Count.
  std::int64_t n = -1;
  ASSERT_TRUE(store.Count({}, n));
  EXPECT_EQ(n, 0);
}

// Two stores on one file stand for two users. A change is accepted only if the version in the
// passed address is still the one in the file.
TEST_F(StoreTest, AChangeOverAnotherOneFails) {
  AddressStore mine, theirs;
  ASSERT_TRUE(mine.Open(path_));
  ASSERT_TRUE(theirs.Open(path_));
  Address a = Mueller();
  ASSERT_TRUE(mine.Add(a));
  Address their_copy;
  ASSERT_TRUE(theirs.Get(a.id, their_copy));
  their_copy.ort = "Bonn";
  ASSERT_TRUE(theirs.Change(their_copy)) << theirs.error();
  EXPECT_EQ(their_copy.version, 2);

  a.ort = "Düren";
  // Here a still carries version 1 from Add, while the file is at version 2 after the other
  // store's change. The refusal must leave "Bonn" in place, which the Get below confirms.
  EXPECT_FALSE(mine.Change(a));
  EXPECT_EQ(mine.error_kind(), StoreError::kChangedElsewhere);
  EXPECT_EQ(mine.error(), "the address was changed by someone else since it was opened");
  Address stored;
  ASSERT_TRUE(mine.Get(a.id, stored));
  EXPECT_EQ(stored.ort, "Bonn");

  // Read again, the change goes through; deleted behind its back, it fails.
  ASSERT_TRUE(mine.Get(a.id, a));
  // The Get above replaced a with the stored address and its version 2, so this change starts from
  // the current state.
  a.ort = "Düren";
  ASSERT_TRUE(mine.Change(a)) << mine.error();
  ASSERT_TRUE(theirs.Delete(a.id));
  a.ort = "Aachen";
  // For a deleted address Change reports kChangedElsewhere, because the version it expects is
  // gone. Delete and Get compare no version and report kNotFound.
  EXPECT_FALSE(mine.Change(a));
  EXPECT_EQ(mine.error_kind(), StoreError::kChangedElsewhere);
  EXPECT_FALSE(mine.Delete(a.id));
  EXPECT_EQ(mine.error_kind(), StoreError::kNotFound);
  EXPECT_FALSE(mine.Get(a.id, stored));
  EXPECT_EQ(mine.error_kind(), StoreError::kNotFound);
}

TEST_F(StoreTest, SearchFoldsUmlautsAndFindsWordBeginnings) {
  AddressStore store;
  ASSERT_TRUE(store.Open(path_));
  for (const char* name : {"Müller", "Mueller", "Muller", "MÜLLER", "Schmidt", "Maßmann", "Massmann"}) {
    Address a;
    a.name = name;
    // Schmidt alone lives in Münster, so a hit on him for "mü" can come only from the place.
    a.ort = std::string(name) == "Schmidt" ? "Münster" : "Köln";
    ASSERT_TRUE(store.Add(a)) << store.error();
  }
  struct Case {
    const char* text;
    // A multiset, because this test checks which names are found and how often, not their order.
    std::multiset<std::string> names;
  };
  // Folding turns ü into ue and ß into ss, in the search text as well as in the addresses. So
  // "müller" and "MUELLER" both look for mueller, while "muller" matches Muller alone. Several
  // words must all match, but may do so in different fields: "kö mu" takes koe from Köln and mu
  // from the name. Text with no letters or digits leaves no condition and finds everyone.
  const Case cases[] = {
      {"müller", {"Müller", "Mueller", "MÜLLER"}},
      {"MUELLER", {"Müller", "Mueller", "MÜLLER"}},
      {"muller", {"Muller"}},
      {"mü", {"Müller", "Mueller", "MÜLLER", "Schmidt"}},  // Münster: the place counts
      {"Maß", {"Maßmann", "Massmann"}},
      {"kö mu", {"Muller", "Müller", "Mueller", "MÜLLER"}},
      {"ller", {}},  // words are found from their start
      {"  ", {"Müller", "Mueller", "Muller", "MÜLLER", "Schmidt", "Maßmann", "Massmann"}},
      {"\"*)(", {"Müller", "Mueller", "Muller", "MÜLLER", "Schmidt", "Maßmann", "Massmann"}},
  };
  for (const Case& c : cases) {
    AddressQuery q;
    q.text = c.text;
    const std::vector<std::string> found = Names(store, q);
    EXPECT_EQ(std::multiset<std::string>(found.begin(), found.end()), c.names) << c.text;
  }
}

// A simple model of the store: the addresses by id, and the search, the
// group filter and the orders written out plainly.
struct Model {
  // Ordered by id, which Find relies on to settle ties between equal sort keys.
  std::map<std::int64_t, Address> addresses;

  // Splits folded text into runs of letters and digits, so "Öl & Söhne" gives "oel" and "soehne".
  // Bytes from 0x80 up count as letters, which keeps UTF-8 characters whole. The folding is
  // FoldForSearch itself and not a second version, so the model checks splitting and matching but
  // not the folding.
  static std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word; without it a word at the end of the text would not be
    // pushed.
    for (char c : FoldForSearch(text) + " ") {
      if (static_cast<unsigned char>(c) >= 0x80 || std::isalnum(static_cast<unsigned char>(c))) {
        word += c;
      } else if (!word.empty()) {
        words.push_back(word);
        word.clear();
      }
    }
    return words;
  }

  // Works out the expected ids by brute force: filter all addresses, sort the hits, then cut out
  // the page given by offset and limit.
  std::vector<std::int64_t> Find(const AddressQuery& q) const {
    std::vector<const Address*> found;
    for (const auto& [id, a] : addresses) {
      bool all = true;
      std::vector<std::string> words;
      // These six fields are the searched ones. A hit in the street, the phone numbers or the
      // e-mail address would be a disagreement with the store.
      for (const std::string* t : {&a.name, &a.vorname, &a.firma, &a.abteilung, &a.ort, &a.notiz}) {
        for (const std::string& w : Words(*t)) words.push_back(w);
      }
      for (const std::string& want : Words(q.text)) {
        // rfind with position 0 tests whether w begins with want. If the query has no words the
        // loop does not run, and the address stays in.
        all = all && std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.rfind(want, 0) == 0; });
      }
      // The group must match exactly, with no folding and no prefix.
      if (!q.gruppe.empty()) all = all && std::count(a.gruppen.begin(), a.gruppen.end(), q.gruppe) > 0;
      if (all) found.push_back(&a);
    }
    auto key = [&](const Address* a) {
      switch (q.sort) {
        case SortOrder::kOrt: return FoldForSearch(a->ort);
        case SortOrder::kPlz: return a->plz;
        // The byte 0x01 sorts before letters, digits and blanks, so a name comes before its own
        // extensions whatever the first names are: "berg" with "zoe" stands before "berger" with
        // "anna".
        default: return FoldForSearch(a->name.empty() ? a->firma : a->name) + '\x01' + FoldForSearch(a->vorname);
      }
    };
    // Hits were collected in id order and the sort is stable, so addresses with equal keys stay in
    // id order.
    std::stable_sort(found.begin(), found.end(), [&](const Address* x, const Address* y) { return key(x) < key(y); });
    std::vector<std::int64_t> ids;
    // The offset is skipped before the limit counts. Limit 20 with offset 1500 gives hits 1500 to
    // 1519, an offset past the end gives nothing, and a negative limit means no limit.
    for (std::size_t k = static_cast<std::size_t>(q.offset); k < found.size(); ++k) {
      if (q.limit >= 0 && static_cast<std::int64_t>(ids.size()) >= q.limit) break;
      ids.push_back(found[k]->id);
    }
    return ids;
  }
};

TEST_F(StoreTest, AgreesWithASimpleModel) {
  // A fixed seed, so that a failing run can be repeated with the same numbers.
  std::mt19937 rng(20240601);
  AddressStore store;
  ASSERT_TRUE(store.Open(path_));
  Model model;
  for (int step = 0; step < 600; ++step) {
    const unsigned op = rng() % 10;
    // Of ten values, 0 to 5 add, 6 to 8 change and 9 deletes, so the book grows by about one
    // address every two steps. An empty model forces an add, because the modulo by its size below
    // would otherwise divide by zero.
    if (op < 6 || model.addresses.empty()) {
      Address a = testing::RandomAddress(rng);
      ASSERT_TRUE(store.Add(a)) << store.error();
      // Copied after Add, which has filled in the id and version that later changes need.
      model.addresses[a.id] = a;
    } else {
      auto it = model.addresses.begin();
      std::advance(it, rng() % model.addresses.size());
      if (op < 9) {
        Address b = testing::RandomAddress(rng);
        b.id = it->first;
        // The random address replaces all entries, but must carry the id and current version of
        // the old one, or Change would refuse it. The raised version comes back in b and goes into
        // the model.
        b.version = it->second.version;
        ASSERT_TRUE(store.Change(b)) << store.error();
        model.addresses[b.id] = b;
      } else {
        ASSERT_TRUE(store.Delete(it->first)) << store.error();
        model.addresses.erase(it);
      }
    }
    // The full comparison runs after every fiftieth step, twelve times in all.
    if (step % 50 != 49) continue;
    for (const auto& [id, want] : model.addresses) {
      Address got;
      ASSERT_TRUE(store.Get(id, got));
      ASSERT_TRUE(got.SameEntries(want)) << id;
      ASSERT_EQ(got.version, want.version);
    }
    for (int k = 0; k < 20; ++k) {
      AddressQuery q;
      if (rng() % 4 != 0) {  // the first one to three characters of a word
        const std::string word = testing::RandomWord(rng);
        std::size_t end = 0;
        // Takes whole characters, not bytes: after each first byte the inner loop also takes the
        // UTF-8 continuation bytes, which have the form 10xxxxxx. Two characters of "Köln" are
        // three bytes.
        for (unsigned chars = 1 + rng() % 3; chars > 0 && end < word.size(); --chars) {
          ++end;
          while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) ++end;
        }
        q.text = word.substr(0, end);
      }
      if (rng() % 3 == 0) q.gruppe = rng() % 2 ? "Kunden" : "Verein Süd";
      q.sort = static_cast<SortOrder>(rng() % 3);
      if (rng() % 2) {
        // The limit can be 0, so an empty page is tried as well.
        q.limit = rng() % 10;
        q.offset = rng() % 5;
      }
      std::vector<std::int64_t> ids;
      ASSERT_TRUE(store.ForEach(q, [&](const Address& a) {
        ids.push_back(a.id);
        return true;
      }));
      const std::vector<std::int64_t> want = model.Find(q);
      // In name order even equal keys have a fixed order, by id, so the lists must be identical.
      if (q.sort == SortOrder::kName) {
        ASSERT_EQ(ids, want) << "'" << q.text << "' in '" << q.gruppe << "'";
      } else {  // equal keys: any order of ids among them is the store's
        ASSERT_EQ(ids.size(), want.size()) << "'" << q.text << "'";
      }
      // The count is compared for the whole result, without the page, so limit and offset are
      // reset first.
      AddressQuery all = q;
      all.limit = -1;
      all.offset = 0;
      std::int64_t count = 0;
      ASSERT_TRUE(store.Count(all, count));
      ASSERT_EQ(count, static_cast<std::int64_t>(model.Find(all).size())) << "'" << q.text << "' in '" << q.gruppe << "'";
    }
  }
}

// A book large enough that a short prefix finds thousands of addresses:
// such searches read the list in its order with the found ids as a filter,
// rarer ones sort what they found; both, and the index after changes and
// deletes, must agree with the model.
TEST_F(StoreTest, ALargeBookAgreesWithTheModel) {
  std::mt19937 rng(77);
  AddressStore store;
  ASSERT_TRUE(store.Open(path_));
  std::vector<ImportItem> items;
  for (int k = 0; k < 4000; ++k) items.push_back({testing::RandomAddress(rng), k + 2});
  std::vector<Duplicate> duplicates;
  std::int64_t added = 0;
  ASSERT_TRUE(store.Import(items, duplicates, added)) << store.error();
  Model model;
  // The model is filled from the store and not from items, because Import may leave out duplicates
  // and the ids are given by the store.
  ASSERT_TRUE(store.ForEach({}, [&](const Address& a) {
    model.addresses[a.id] = a;
    return true;
  }));
  for (int k = 0; k < 300; ++k) {
    auto it = model.addresses.begin();
    std::advance(it, rng() % model.addresses.size());
    // One step in three deletes and the others change, so 100 addresses go and 200 are rewritten
    // before the searches start.
    if (k % 3 == 0) {
      ASSERT_TRUE(store.Delete(it->first)) << store.error();
      model.addresses.erase(it);
    } else {
      Address b = testing::RandomAddress(rng);
      b.id = it->first;
      b.version = it->second.version;
      ASSERT_TRUE(store.Change(b)) << store.error();
      model.addresses[b.id] = b;
    }
  }
  std::set<std::string> texts = {"", "a", "e", "s", "k m", "ä", "0"};
  for (int k = 0; k < 6; ++k) {  // one character, and up to six
    const std::string word = testing::RandomWord(rng);
    std::size_t end = 0;
    for (int chars = 1; chars <= 6 && end < word.size(); ++chars) {
      ++end;
      while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80) ++end;
      // Keeps the first character, the first six, or the whole word if it is shorter: "Köln" adds
      // "K" and "Köln". The set drops repeats.
      if (chars == 1 || chars == 6 || end == word.size()) texts.insert(word.substr(0, end));
    }
  }
  int dense = 0;
  for (const std::string& text : texts) {
    for (const std::string gruppe : {"", "Kunden"}) {
      AddressQuery q;
      q.text = text;
      q.gruppe = gruppe;
      std::int64_t count = 0;
      ASSERT_TRUE(store.Count(q, count));
      const std::vector<std::int64_t> all = model.Find(q);
      ASSERT_EQ(count, static_cast<std::int64_t>(all.size())) << "'" << text << "' in '" << gruppe << "'";
      // Counts the queries with more than 2000 hits, so the check at the end can tell whether such
      // large results occurred at all.
      dense += all.size() > 2000;
      // The first page, a page deep in the list, and the whole list by PLZ. With 1500 hits or
      // fewer the deep page must be empty in both store and model.
      for (const auto& [sort, limit, offset] : {std::tuple{SortOrder::kName, 20, 0}, std::tuple{SortOrder::kName, 20, 1500},
                                                 std::tuple{SortOrder::kPlz, -1, 0}}) {
        q.sort = sort;
        q.limit = limit;
        q.offset = offset;
        std::vector<std::int64_t> ids;
        ASSERT_TRUE(store.ForEach(q, [&](const Address& a) {
          ids.push_back(a.id);
          return true;
        }));
        const std::vector<std::int64_t> want = model.Find(q);
        if (sort == SortOrder::kName) {
          ASSERT_EQ(ids, want) << "'" << text << "' in '" << gruppe << "'";
        } else {
          ASSERT_EQ(ids.size(), want.size()) << "'" << text << "' in '" << gruppe << "'";
        }
      }
    }
  }
  EXPECT_GT(dense, 0);  // the ordered reading was tried
}

// A file of the first schema, with its full-text table: opened, it is
// brought up to date and its addresses are found as before.
TEST_F(StoreTest, AFileOfTheFirstSchemaIsBroughtUpToDate) {
  // Written with plain SQL, since the store itself creates the current schema. Address 7 is a
  // person, already at version 3, and address 9 a company without a name. The rows of
  // address_search are filled by hand with the folded words, under the rowid of their address.
  ASSERT_TRUE(Sql(path_,
                  "CREATE TABLE bureau_schema(version INTEGER NOT NULL); INSERT INTO bureau_schema VALUES(1);"
                  "CREATE TABLE addresses(id INTEGER PRIMARY KEY, version INTEGER NOT NULL DEFAULT 1,"
                  " anrede TEXT NOT NULL, titel TEXT NOT NULL, vorname TEXT NOT NULL, name TEXT NOT NULL,"
                  " firma TEXT NOT NULL, abteilung TEXT NOT NULL, strasse TEXT NOT NULL, plz TEXT NOT NULL,"
                  " ort TEXT NOT NULL, land TEXT NOT NULL, telefon TEXT NOT NULL, mobil TEXT NOT NULL,"
                  " fax TEXT NOT NULL, email TEXT NOT NULL, geburtstag TEXT NOT NULL, notiz TEXT NOT NULL,"
                  " created TEXT NOT NULL, changed TEXT NOT NULL, sort_name TEXT NOT NULL, sort_ort TEXT NOT NULL,"
                  " email_key TEXT NOT NULL, same_key TEXT NOT NULL);"
                  "CREATE INDEX addresses_by_name ON addresses(sort_name, id);"
                  "CREATE INDEX addresses_by_ort ON addresses(sort_ort, id);"
                  "CREATE INDEX addresses_by_plz ON addresses(plz, id);"
                  "CREATE INDEX addresses_by_email ON addresses(email_key) WHERE email_key <> '';"
                  "CREATE INDEX addresses_by_same ON addresses(same_key) WHERE same_key <> '';"
                  "CREATE TABLE address_groups(address_id INTEGER NOT NULL, position INTEGER NOT NULL,"
                  " gruppe TEXT NOT NULL, PRIMARY KEY(address_id, position)) WITHOUT ROWID;"
                  "CREATE INDEX address_groups_by_group ON address_groups(gruppe, address_id);"
                  "CREATE VIRTUAL TABLE address_search USING fts5(words, prefix = '1 2 3');"
                  "INSERT INTO addresses VALUES(7, 3, 'Frau', '', 'Anna', 'Müller', '', '', 'Weg 1', '50667', 'Köln',"
                  " '', '', '', '', '', '', 'Notiz', 't', 't', 'mueller\x01anna', 'koeln', '', '');"
                  "INSERT INTO addresses VALUES(9, 1, '', '', '', '', 'Öl AG', 'Einkauf', '', '', 'Bonn',"
                  " '', '', '', '', '', '', '', 't', 't', 'oel ag\x01', 'bonn', '', '');"
                  "INSERT INTO address_search(rowid, words) VALUES(7, 'mueller anna koeln notiz'),"
                  " (9, 'oel ag einkauf bonn');"));
  AddressStore store;
  ASSERT_TRUE(store.Open(path_)) << store.error();
  // "n" finds Müller through the note and "b" finds Öl AG through Bonn, so fields other than the
  // name must be searchable after the upgrade too. The empty text lists both in name order,
  // mueller before oel.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"mü kö", {"Müller"}}, {"öl ein", {"Öl AG"}}, {"n", {"Müller"}}, {"b", {"Öl AG"}}, {"", {"Müller", "Öl AG"}}};
  for (const auto& [text, names] : cases) {
    AddressQuery q;
    q.text = text;
    EXPECT_EQ(Names(store, q), names) << text;
  }
  Address a;
  ASSERT_TRUE(store.Get(7, a));
  // Moving address 7 from Köln to Bonn shows that the search index follows changes: the old word
  // must be gone and the new one found.
  a.ort = "Bonn";
  ASSERT_TRUE(store.Change(a)) << store.error();
  AddressQuery q;
  q.text = "kö";
  EXPECT_EQ(Names(store, q), std::vector<std::string>{});
  q.text = "bonn";
  EXPECT_EQ(Names(store, q), (std::vector<std::string>{"Müller", "Öl AG"}));
  store.Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT version FROM bureau_schema", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), AddressStore::kSchemaVersion);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(StoreTest, BadFilesGetClearErrors) {
  struct Case {
    const char* what;
    // Builds the bad file in the given directory and returns the path to open.
    std::string (*make)(const fs::path& dir);
    StoreError kind;
    const char* message_part;
  };
  const Case cases[] = {
      {"folder", [](const fs::path& dir) { return dir.string(); }, StoreError::kNotADatabase, "is a folder"},
      {"text file",
       [](const fs::path& dir) {
         std::ofstream(dir / "brief.txt") << "Sehr geehrte Damen und Herren,\n" << std::string(5000, 'x');
         return (dir / "brief.txt").string();
       },
       StoreError::kNotADatabase, "not an address file"},
      {"no folder", [](const fs::path& dir) { return (dir / "nowhere" / "bureau.db").string(); }, StoreError::kFailed,
       "No such file or directory"},
      {"read-only",
       [](const fs::path& dir) {
         const std::string p = (dir / "ro.db").string();
         AddressStore s;
         // The store first makes a proper address file, so the missing write permission is all
         // that is wrong with it.
         s.Open(p);
         s.Close();
         chmod(p.c_str(), 0444);
         return p;
       },
       StoreError::kReadOnly, "read-only"},
      {"another program's database",
       [](const fs::path& dir) {
         const std::string p = (dir / "other.db").string();
         // A valid SQLite file without the bureau_schema table, so it must be told apart by its
         // content.
         Sql(p, "CREATE TABLE kunden(nummer INTEGER)");
         return p;
       },
       StoreError::kNotADatabase, "another program"},
      {"damaged",
       [](const fs::path& dir) {
         const std::string p = (dir / "damaged.db").string();
         {
           // The inner block ends the store's life before the file is overwritten underneath it.
           AddressStore s;
           s.Open(p);
           std::mt19937 rng(7);
           for (int k = 0; k < 300; ++k) {
             Address a = testing::RandomAddress(rng);
             s.Add(a);
           }
         }
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         // The first 4096 bytes, which include SQLite's header, stay intact, so the file still
         // looks like a database. Bytes 4096 to 12287 become junk.
         f.seekp(4096);
         const std::string junk(8192, '\x5A');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         return p;
       },
       StoreError::kDamaged, "damaged"},
  };
  for (const Case& c : cases) {
    if (c.kind == StoreError::kReadOnly && geteuid() == 0) continue;  // root writes anyway
    const std::string p = c.make(dir_);
    AddressStore store;
    bool ok = store.Open(p);
    if (ok) {  // damage shows when the pages are read
      std::int64_t n = 0;
      ok = store.Count({}, n) && store.ForEach({}, [](const Address&) { return true; });
    }
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(store.error_kind(), c.kind) << c.what << ": " << store.error();
    EXPECT_NE(store.error().find(c.message_part), std::string::npos) << c.what << ": " << store.error();
  }
}

TEST_F(StoreTest, ANewerSchemaIsNotTouched) {
  {
    AddressStore s;
    ASSERT_TRUE(s.Open(path_));
  }
  // The file is a proper one except for its version number, which is set above the one this
  // program knows. Open must refuse it and not try to bring it up to date.
  ASSERT_TRUE(Sql(path_, "UPDATE bureau_schema SET version = 99"));
  AddressStore s;
  EXPECT_FALSE(s.Open(path_));
  EXPECT_EQ(s.error_kind(), StoreError::kTooNew) << s.error();
}

// The address the crash test's child writes as its k-th.
Address Numbered(int k) {
  // Everything that differs is derived from k, so a reader can rebuild the address from the number
  // in its name and compare it whole. The note runs from 200 to 5600 bytes: k = 8 gives 200 + 900
  // = 1100 times 'i'.
  Address a = Mueller();
  a.name = "Nummer " + std::to_string(k);
  a.notiz = std::string(static_cast<std::size_t>(200 + k % 7 * 900), static_cast<char>('a' + k % 26));
  a.email = std::to_string(k) + "@example.de";
  return a;
}

TEST_F(StoreTest, AKilledWriterLeavesExactlyTheCommittedAddresses) {
  std::mt19937 rng(42);
  int reported_total = 0;
  // All rounds use the same file, so from the second on the child writes to a file that has
  // already lived through a kill.
  for (int round = 0; round < 6; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test framework. It leaves this loop through _exit, which
    // skips the parent's exit handlers, or by being killed.
    if (child == 0) {
      close(pipe_fds[0]);
      AddressStore store;
      if (!store.Open(path_)) _exit(3);
      for (int k = 0;; ++k) {
        // The round is coded into the number: round 2 and k = 5 give 200005, and dividing by
        // 100000 gives back 2.
        Address a = Numbered(round * 100000 + k);
        if (!store.Add(a)) _exit(4);
        const std::int64_t id = a.id;  // said only once committed
        if (write(pipe_fds[1], &id, sizeof id) != sizeof id) _exit(5);
      }
    }
    // The parent has to close its own writing end, or the read loop below would wait forever
    // instead of seeing the end of the pipe.
    close(pipe_fds[1]);
    // Waits 20 to 170 milliseconds, so that the kill lands at varying points of a write. The pipe
    // is not read meanwhile; if it filled up, the child would merely block until it is killed.
    usleep(static_cast<useconds_t>(20000 + rng() % 150000));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A child that ended with status 3, 4 or 5 failed to open, add or report, and the round would
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;
    std::set<std::int64_t> committed;
    std::int64_t id = 0;
    while (read(pipe_fds[0], &id, sizeof id) == sizeof id) committed.insert(id);
    close(pipe_fds[0]);
    reported_total += static_cast<int>(committed.size());

    // Opening has to cope with whatever the killed writer left behind. The store is gone again
    // before the next fork, because an SQLite connection must not be carried into a child process.
    AddressStore store;
    ASSERT_TRUE(store.Open(path_)) << store.error();
    std::set<std::int64_t> stored_this_round;
    ASSERT_TRUE(store.ForEach({}, [&](const Address& a) {
      // "Nummer " has seven characters, and the number follows. Addresses of earlier rounds are
      // checked for wholeness again, but only this round's ids are compared with the pipe.
      const int k = std::stoi(a.name.substr(7));
      EXPECT_TRUE(a.SameEntries(Numbered(k))) << "address " << a.id << " is not whole";
      if (k / 100000 == round) stored_this_round.insert(a.id);
      return true;
    }));
    // Every reported address is there; at most one more, committed as the
    // child was killed before it could say so.
    for (std::int64_t c : committed) EXPECT_TRUE(stored_this_round.count(c)) << c;
    EXPECT_LE(stored_this_round.size(), committed.size() + 1);
  }
  // Without this the test would also pass if every child had been killed before its first commit.
  EXPECT_GT(reported_total, 0);
}

TEST_F(StoreTest, TwoWritersAtOnceLoseNothing) {
  {
    // Creates the file before the fork, so the children do not compete to set up the schema, and
    // closes it so that they inherit no open connection.
    AddressStore s;
    ASSERT_TRUE(s.Open(path_));
  }
  constexpr int kEach = 150;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      AddressStore store;
      if (!store.Open(path_)) _exit(3);
      for (int k = 0; k < kEach; ++k) {
        Address a = Numbered(c * 1000 + k);
        // An Add that meets the other writer's lock has to get through in the end; an error here
        // becomes exit status 4 and fails the test.
        if (!store.Add(a)) _exit(4);
        if (k % 10 == 0) {  // and read in between
          std::int64_t n = 0;
          if (!store.Count({}, n)) _exit(5);
        }
      }
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  AddressStore store;
  ASSERT_TRUE(store.Open(path_));
  std::int64_t n = 0;
  ASSERT_TRUE(store.Count({}, n));
  // The two children use the numbers 0 to 149 and 1000 to 1149, so 300 addresses must be there.
  EXPECT_EQ(n, 2 * kEach);
}

TEST_F(StoreTest, ImportLeavesOutDuplicates) {
  AddressStore store;
  ASSERT_TRUE(store.Open(path_));
  Address stored = Mueller();
  ASSERT_TRUE(store.Add(stored));
  std::vector<ImportItem> items(4);
  items[0] = {Mueller(), 2};                // the stored one again
  // The e-mail address is cleared so that this item can be recognized only by name, first name,
  // PLZ and street.
  items[0].address.email = "";
  items[0].address.name = " müller-lüdenscheidt ";  // folded and trimmed: the same
  items[1] = {Mueller(), 3};                // same e-mail, other name
  items[1].address.name = "Anders";
  // The name differs, so only the e-mail address can match, and it must do so without regard to
  // case, umlauts included.
  items[1].address.email = "ÄNNE@MÜLLER.DE";
  items[2].address.name = "Neu";
  items[2].line = 4;
  items[3].address.name = "Neu";           // the file's own duplicate
  items[3].line = 5;
  std::vector<Duplicate> duplicates;
  std::int64_t added = 0;
  ASSERT_TRUE(store.Import(items, duplicates, added)) << store.error();
  EXPECT_EQ(added, 1);
  ASSERT_EQ(duplicates.size(), 3u);
  EXPECT_EQ(duplicates[0].stored_id, stored.id);
  EXPECT_EQ(duplicates[0].why, "same Name, Vorname, PLZ and Straße");
  EXPECT_EQ(duplicates[1].why, "same e-mail address");
  // This duplicate has its partner in the same import and not in the store, so it is reported with
  // the line of the earlier item.
  EXPECT_EQ(duplicates[2].earlier_line, 4);

  // One bad item: nothing is added.
  std::vector<ImportItem> bad(2);
  bad[0].address.name = "Gut";
  bad[1].address.name = "Schlecht";
  bad[1].address.gruppen = {"a,b"};
  bad[1].line = 9;
  EXPECT_FALSE(store.Import(bad, duplicates, added));
  EXPECT_NE(store.error().find("line 9"), std::string::npos) << store.error();
  std::int64_t n = 0;
  ASSERT_TRUE(store.Count({}, n));
  // Mueller and "Neu" from before. "Gut" was valid and came ahead of the bad item, so a third
  // address would mean the import was not all or nothing.
  EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace bureau::addresses
