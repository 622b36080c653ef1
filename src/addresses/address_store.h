// The address store: the addresses of one SQLite file, which the caller
// opens, owns and closes.
//
//   bureau::addresses::AddressStore store;
//   if (!store.Open(path)) fail(store.error());
//   Address a;  a.name = "Müller";  a.ort = "Köln";
//   store.Add(a);                                   // a.id, a.version set
//   store.ForEach({.text = "mül", .gruppe = "Kunden"}, [](const Address& x) { ...; return true; });
//
// The file is made on first use, with the current schema, and brought up to
// it when an older program made it. Every change is one transaction: a
// crash at any point keeps each committed change whole and none of the
// others. Several processes may use one file at once (the file is in
// write-ahead-log mode); one that finds it busy waits for up to ten seconds
// before it gives up with StoreError::kBusy.
//
// Failures return false and leave the reason in error(), in English as the
// command line reports it, and its kind in error_kind().
#ifndef BUREAU_ADDRESSES_ADDRESS_STORE_H_
#define BUREAU_ADDRESSES_ADDRESS_STORE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "addresses/address.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bureau::addresses {

enum class StoreError {
  kNone,
  kNotOpen,           // no file is open
  kNotFound,          // no address of that id
  kChangedElsewhere,  // changed or deleted by someone else since it was read
  kInvalid,           // the address cannot be stored (see CheckAddress)
  kBusy,              // another process held the file for too long
  kReadOnly,          // the file, or its folder, cannot be written
  kNotADatabase,      // the file is something else, or a folder
  kDamaged,           // the file is damaged
  kTooNew,            // made by a newer program: a schema this one does not know
  kFailed,            // anything else (a full disk, an I/O error)
};

enum class SortOrder { kName, kOrt, kPlz };

// Which addresses, in which order, how many. `text` is searched for in
// Name, Vorname, Firma, Abteilung, Ort and Notiz: every word of it must
// begin a word there (search as you type: "mül kö" finds Müller in Köln),
// folded as FoldForSearch folds. `gruppe`, when set, keeps the addresses of
// that group. `limit` < 0 means all; `offset` skips that many first.
struct AddressQuery {
  std::string text;
  std::string gruppe;
  SortOrder sort = SortOrder::kName;
  std::int64_t limit = -1;
  std::int64_t offset = 0;
};

// An address of an import, with the line of the file it began on.
struct ImportItem {
  Address address;
  int line = 0;
};

// A duplicate an import left out: the line, and either the id of the stored
// address it repeats or the line of the file's earlier address.
struct Duplicate {
  int line = 0;
  std::int64_t stored_id = 0;
  int earlier_line = 0;
  std::string why;  // "same e-mail address", "same Name, Vorname, PLZ and Straße"
};

class AddressStore {
 public:
  // The schema this program writes.
  static constexpr int kSchemaVersion = 2;

  AddressStore() = default;
  ~AddressStore();
  AddressStore(const AddressStore&) = delete;
  AddressStore& operator=(const AddressStore&) = delete;
  AddressStore(AddressStore&& other) noexcept;
  AddressStore& operator=(AddressStore&& other) noexcept;

  // Opens the file, making it (and no folder) when it does not exist.
  bool Open(const std::string& path);
  void Close();
  bool is_open() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }

  // Stores a new address: sets its id, its version (1) and its stamps.
  bool Add(Address& address);
  // The address of `id`; kNotFound when there is none.
  bool Get(std::int64_t id, Address& address);
  // Stores the changed address over the stored one of its id, when that is
  // still the version it was read at; then sets its new version and stamp.
  // kChangedElsewhere ("changed by someone else since it was opened") when
  // another change or a delete came first: nothing is overwritten.
  bool Change(Address& address);
  // Deletes the address; kNotFound when there is none.
  bool Delete(std::int64_t id);

  // The addresses of the query, read one at a time: a list of any length
  // never stands in memory whole. `visit` returns false to stop; it must not
  // use this store. Search fills a vector instead (mind the limit).
  bool ForEach(const AddressQuery& query, const std::function<bool(const Address&)>& visit);
  bool Search(const AddressQuery& query, std::vector<Address>& found);
  // How many addresses the query finds (limit and offset aside).
  bool Count(const AddressQuery& query, std::int64_t& count);
  // Every group name in use, sorted.
  bool Groups(std::vector<std::string>& groups);

  // The birthdays of `month` (1 to 12), by day and then by name: whose
  // (Vorname Name, else Firma) and the year of birth.
  struct Birthday {
    std::int64_t id = 0;
    int day = 0, year = 0;
    std::string name;
  };
  bool Birthdays(int month, std::vector<Birthday>& found);

  // The stored address that `address` duplicates, 0 for none: the same
  // e-mail address (any case), or the same Name, Vorname, PLZ and Straße
  // (folded as the search folds, blanks at the ends ignored) when Name is
  // filled in.
  bool FindDuplicate(const Address& address, std::int64_t& id, std::string& why);

  // Adds the items in one transaction, leaving out the duplicates (of
  // stored addresses and of earlier items), which it lists. An item that
  // cannot be stored fails the whole import, naming its line; nothing is
  // added then.
  bool Import(std::vector<ImportItem>& items, std::vector<Duplicate>& duplicates, std::int64_t& added);

  const std::string& error() const { return error_; }
  StoreError error_kind() const { return kind_; }

 private:
  struct Statements;
  bool Fail(StoreError kind, std::string message);
  bool SqlFail(const char* doing);
  bool Exec(const char* sql);
  bool Begin();
  bool Commit();
  void Rollback();
  bool Migrate();
  bool Prepare(sqlite3_stmt*& stmt, const char* sql);
  bool Insert(Address& address, const std::string& now);
  bool WriteGroups(std::int64_t id, const std::vector<std::string>& groups);
  bool RebuildWordIndex();
  bool ReadRow(sqlite3_stmt* stmt, Address& address);
  bool ReadGroups(Address& address);
  bool FindDuplicateIn(const Address& address, std::int64_t& id, std::string& why);
  bool QuerySql(const AddressQuery& query, bool count, std::string& sql, std::string& ids);
  bool Ready();

  sqlite3* db_ = nullptr;
  Statements* statements_ = nullptr;
  std::string path_;
  std::string error_;
  StoreError kind_ = StoreError::kNone;
};

}  // namespace bureau::addresses

#endif  // BUREAU_ADDRESSES_ADDRESS_STORE_H_
