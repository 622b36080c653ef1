/*
 * Keeps addresses in an SQLite file, together with their groups and an index of their words. Open
 * checks the file, brings its schema up to date and prepares the statements that later calls
 * share. A write runs in one transaction that changes the row, the groups and the word index
 * together, and is rolled back when a step fails. A search asks the word index first, leaves the
 * ids in statements_->chosen, and builds its SQL around them. Failures return false and leave
 * their kind and text in kind_ and error_, which Ready clears at the next call.
 */
#include "addresses/address_store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "addresses/statements.h"
#include "addresses/word_index.h"

namespace bureau::addresses {
namespace {

using sql::Bind;
using sql::Column;
using sql::Use;

// How long a process waits for another that holds the file.
constexpr int kBusyMilliseconds = 10000;

// The migrations: entry k brings a file of schema k to schema k + 1.
constexpr const char* kMigrations[] = {
    // 0 -> 1: the addresses, their groups and the search words.
    "CREATE TABLE IF NOT EXISTS bureau_schema(version INTEGER NOT NULL);"
    "DELETE FROM bureau_schema;"
    "INSERT INTO bureau_schema VALUES(0);"
    "CREATE TABLE addresses("
    "  id INTEGER PRIMARY KEY,"
    "  version INTEGER NOT NULL DEFAULT 1,"
    "  anrede TEXT NOT NULL, titel TEXT NOT NULL, vorname TEXT NOT NULL, name TEXT NOT NULL,"
    "  firma TEXT NOT NULL, abteilung TEXT NOT NULL, strasse TEXT NOT NULL, plz TEXT NOT NULL,"
    "  ort TEXT NOT NULL, land TEXT NOT NULL, telefon TEXT NOT NULL, mobil TEXT NOT NULL,"
    "  fax TEXT NOT NULL, email TEXT NOT NULL,"
    "  geburtstag TEXT NOT NULL,"  // YYYY-MM-DD, or empty
    "  notiz TEXT NOT NULL,"
    "  created TEXT NOT NULL, changed TEXT NOT NULL,"
    "  sort_name TEXT NOT NULL, sort_ort TEXT NOT NULL,"  // folded, for the orders
    "  email_key TEXT NOT NULL, same_key TEXT NOT NULL);"  // for finding duplicates
    "CREATE INDEX addresses_by_name ON addresses(sort_name, id);"
    "CREATE INDEX addresses_by_ort ON addresses(sort_ort, id);"
    "CREATE INDEX addresses_by_plz ON addresses(plz, id);"
    "CREATE INDEX addresses_by_email ON addresses(email_key) WHERE email_key <> '';"
    "CREATE INDEX addresses_by_same ON addresses(same_key) WHERE same_key <> '';"
    "CREATE TABLE address_groups("
    "  address_id INTEGER NOT NULL, position INTEGER NOT NULL, gruppe TEXT NOT NULL,"
    "  PRIMARY KEY(address_id, position)) WITHOUT ROWID;"
    "CREATE INDEX address_groups_by_group ON address_groups(gruppe, address_id);"
    "CREATE VIRTUAL TABLE address_search USING fts5(words, tokenize = 'unicode61 remove_diacritics 0',"
    "  prefix = '1 2 3');",
    // 1 -> 2: the search words in a word index (see word_index.h), which
    // the store fills from the addresses after this.
    "DROP TABLE address_search;"
    "CREATE TABLE address_words(address_id INTEGER NOT NULL, word TEXT NOT NULL,"
    "  PRIMARY KEY(address_id, word)) WITHOUT ROWID;"
    "CREATE INDEX address_words_by_word ON address_words(word, address_id);"
    "CREATE TABLE address_prefixes(prefix TEXT NOT NULL, block INTEGER NOT NULL, bits BLOB NOT NULL,"
    "  PRIMARY KEY(prefix, block)) WITHOUT ROWID;",
};
// The schema whose migration is followed by filling the word index.
constexpr int kWordIndexSchema = 2;

// Up to this many addresses found, a page of them is read by their ids and
// sorted; above, the list is read in its order and stops at the page's end.
constexpr std::int64_t kFewFound = 2000;
// The schema version counts the migrations, so adding one without raising kSchemaVersion stops the
// build.
static_assert(std::size(kMigrations) == AddressStore::kSchemaVersion);

// ReadRow takes these by position, so a column added or moved here must be moved there too. The
// groups come last, as column 20; the inner SELECT sorts them by position before they are joined.
constexpr const char* kColumns =
    "a.id, a.version, a.anrede, a.titel, a.vorname, a.name, a.firma, a.abteilung, a.strasse, a.plz, a.ort, "
    "a.land, a.telefon, a.mobil, a.fax, a.email, a.geburtstag, a.notiz, a.created, a.changed, "
    "(SELECT group_concat(gruppe, ',') FROM (SELECT gruppe FROM address_groups g WHERE g.address_id = a.id "
    "ORDER BY position))";

// Whole seconds in UTC at a fixed width, so stamps compare as text in the order of time.
std::string Now() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

// Used only for the keys that find duplicates; the stored texts keep their blanks.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A company without a contact name sorts by its Firma. The separator \x01 is lower than any
// printable character, so every "bauer" comes before "bauerfeind", whatever the first names are.
std::string SortName(const Address& a) {
  return FoldForSearch(a.name.empty() ? a.firma : a.name) + '\x01' + FoldForSearch(a.vorname);
}

// Empty when there is no e-mail address; the duplicate search skips empty keys.
std::string EmailKey(const Address& a) { return FoldForSearch(Trimmed(a.email)); }

std::string SameKey(const Address& a) {
  // Without a name there is no key, otherwise companies without a contact at the same address
  // would count as one person.
  if (Trimmed(a.name).empty()) return {};
  std::string key;
  for (const std::string* t : {&a.name, &a.vorname, &a.plz, &a.strasse}) {
    key += FoldForSearch(Trimmed(*t));
    // Keeps neighbouring fields apart: without it "ab" with "c" and "a" with "bc" would give the
    // same key.
    key += '\x01';
  }
  return key;
}

}  // namespace

// Belongs to one open connection and must be deleted before that is closed. The pointers start as
// null, so a set that Open prepared only in part can be destroyed too: finalizing null does
// nothing.
struct AddressStore::Statements {
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* version = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* remove_groups = nullptr;
  sqlite3_stmt* add_group = nullptr;
  sqlite3_stmt* by_email = nullptr;
  sqlite3_stmt* by_same = nullptr;
  WordIndex words;
  // Its address is registered with SQLite in Open, so this struct must not move while the file is
  // open. Moving a store hands over only the pointer to it.
  IdSet chosen;  // what the search found, for bureau_chosen(id)
  ~Statements() {
    for (sqlite3_stmt* s : {insert, update, version, get, remove, remove_groups, add_group, by_email, by_same}) {
      sqlite3_finalize(s);
    }
  }
};

AddressStore::~AddressStore() { Close(); }

AddressStore::AddressStore(AddressStore&& other) noexcept { *this = std::move(other); }

// Closes its own file first, then takes the pointers and leaves null behind, so the destructor of
// the other store finds nothing to close.
AddressStore& AddressStore::operator=(AddressStore&& other) noexcept {
  if (this != &other) {
    Close();
    db_ = std::exchange(other.db_, nullptr);
    statements_ = std::exchange(other.statements_, nullptr);
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
    kind_ = other.kind_;
  }
  return *this;
}

// The statements go first, because SQLite keeps a connection alive until its last statement is
// finalized. A second call finds null and does nothing.
void AddressStore::Close() {
  delete statements_;
  statements_ = nullptr;
  if (db_ != nullptr) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// Returns false so that a caller can record the failure and return it in one line.
bool AddressStore::Fail(StoreError kind, std::string message) {
  kind_ = kind;
  error_ = std::move(message);
  return false;
}

// Reads the error from the connection, so it must run before another SQLite call, such as a
// rollback, replaces it. `doing` appears only in the message for codes without a case of their
// own.
bool AddressStore::SqlFail(const char* doing) {
  const int code = db_ != nullptr ? sqlite3_errcode(db_) : SQLITE_MISUSE;
  const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : "not open";
  const std::string file = "'" + path_ + "'";
  // The low byte is the primary code: the extended code 517, a kind of busy, gives 5, which is
  // SQLITE_BUSY.
  switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      // The 10 seconds in this text repeat kBusyMilliseconds; change both together.
      return Fail(StoreError::kBusy, "the address file " + file +
                                         " is busy: another program has held it for more than 10 seconds; try again");
    case SQLITE_READONLY: return Fail(StoreError::kReadOnly, "cannot write the address file " + file + ": read-only");
    case SQLITE_NOTADB:
      return Fail(StoreError::kNotADatabase, file + " is not an address file (not an SQLite database)");
    case SQLITE_CORRUPT:
      return Fail(StoreError::kDamaged, "the address file " + file + " is damaged (" + detail + ")");
    case SQLITE_FULL: return Fail(StoreError::kFailed, "cannot write the address file " + file + ": the disk is full");
    default: return Fail(StoreError::kFailed, std::string(doing) + " " + file + ": " + detail);
  }
}

// Runs several statements separated by semicolons, as the migrations need. The message is freed
// unread because SqlFail asks the connection for the same detail.
bool AddressStore::Exec(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  sqlite3_free(message);
  return rc == SQLITE_OK || SqlFail("cannot use the address file");
}

// IMMEDIATE takes the write lock at once. What a transaction reads first, such as the version in
// Change or the duplicates in Import, therefore cannot be altered by another process before it
// writes. Waiting for a busy file also happens here.
bool AddressStore::Begin() { return Exec("BEGIN IMMEDIATE"); }

bool AddressStore::Commit() {
  if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  // Records the reason before the rollback. A COMMIT that failed, for example on a busy file, can
  // leave the transaction open, and the next Begin would then fail.
  SqlFail("cannot write the address file");
  Rollback();
  return false;
}

void AddressStore::Rollback() {
  // SQLite ends the transaction itself after some errors, such as a full disk; the autocommit flag
  // tells whether one is still open. The result is ignored, so the reason already recorded stays.
  if (db_ != nullptr && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// PERSISTENT tells SQLite that the statement will be kept and used many times.
bool AddressStore::Prepare(sqlite3_stmt*& stmt, const char* sql) {
  return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) == SQLITE_OK ||
         SqlFail("cannot read the address file");
}

// Starts a call on the open store: forgets the last error, then refuses if no file is open.
bool AddressStore::Ready() {
  kind_ = StoreError::kNone;
  error_.clear();
  return db_ != nullptr || Fail(StoreError::kNotOpen, "no address file is open");
}

namespace {

// bureau_chosen(id): whether the search found the address.
void ChosenFunction(sqlite3_context* context, int, sqlite3_value** args) {
  // The pointer given in Open, so the function sees whatever QuerySql has just put in the set.
  const auto* chosen = static_cast<const IdSet*>(sqlite3_user_data(context));
  sqlite3_result_int(context, chosen->Contains(sqlite3_value_int64(args[0])) ? 1 : 0);
}

}  // namespace

// Goes from the file checks to the connection, the settings, the migrations and the statements. If
// a stage fails the store ends up closed, with the reason kept; a file that was open before is
// closed in either case.
bool AddressStore::Open(const std::string& path) {
  Close();
  path_ = path;
  kind_ = StoreError::kNone;
  error_.clear();
  const std::string file = "'" + path + "'";
  struct stat st {};
  // SQLite would take an empty name as a wish for a temporary database and lose the addresses at
  // closing.
  if (path.empty()) return Fail(StoreError::kFailed, "no address file named");
  // Looks at the file first to give plain reasons. One that does not exist is no error: SQLite
  // creates it below.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Fail(StoreError::kNotADatabase, file + " is a folder, not an address file");
    if (!S_ISREG(st.st_mode)) return Fail(StoreError::kNotADatabase, file + " is not a regular file");
    if (::access(path.c_str(), R_OK) != 0) {
      return Fail(StoreError::kFailed, "cannot read the address file " + file + ": " + std::strerror(errno));
    }
    // Asked here because SQLite would otherwise open a write-protected file for reading only, and
    // the failure would show up later.
    if (::access(path.c_str(), W_OK) != 0) {
      return Fail(StoreError::kReadOnly, "cannot write the address file " + file + ": read-only");
    }
  } else if (errno != ENOENT) {
    return Fail(StoreError::kFailed, "cannot open the address file " + file + ": " + std::strerror(errno));
  }
  const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
  if (rc != SQLITE_OK) {
    // SQLite hands out a connection even when opening fails, except when memory runs out. The
    // system's reason is read from it before Close gives it up.
    const int sys = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    const std::string why = sys != 0 ? std::strerror(sys) : (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    Close();
    return Fail(StoreError::kFailed, "cannot open the address file " + file + ": " + why);
  }
  sqlite3_extended_result_codes(db_, 0);
  // Set before the first statement, so that the settings and the migration below already wait for
  // another process.
  sqlite3_busy_timeout(db_, kBusyMilliseconds);
  // WAL: readers never wait for a writer; FULL: a commit is on the disk
  // when it returns.
  if (!Exec("PRAGMA journal_mode = WAL") || !Exec("PRAGMA synchronous = FULL") || !Migrate()) {
    const std::string why = error_;
    const StoreError kind = kind_;
    Close();
    return Fail(kind, why);
  }
  // Has to follow Migrate: SQLite checks tables and columns when it prepares a statement, and a
  // new file has none before that.
  statements_ = new Statements;
  Statements& s = *statements_;
  const std::string get = std::string("SELECT ") + kColumns + " FROM addresses a WHERE a.id = ?1";
  // Stops at the first failure, whose reason SqlFail has recorded. Insert and update share the
  // numbering of BindFields; the update leaves out ?17, so `created` keeps its stored value
  // although a new stamp is bound.
  const bool ok =
      Prepare(s.insert,
              "INSERT INTO addresses(anrede, titel, vorname, name, firma, abteilung, strasse, plz, ort, land, telefon, "
              "mobil, fax, email, geburtstag, notiz, created, changed, sort_name, sort_ort, email_key, same_key, "
              "version) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
              "?20, ?21, ?22, 1)") &&
      Prepare(s.update,
              "UPDATE addresses SET anrede = ?1, titel = ?2, vorname = ?3, name = ?4, firma = ?5, abteilung = ?6, "
              "strasse = ?7, plz = ?8, ort = ?9, land = ?10, telefon = ?11, mobil = ?12, fax = ?13, email = ?14, "
              "geburtstag = ?15, notiz = ?16, changed = ?18, sort_name = ?19, sort_ort = ?20, email_key = ?21, "
              "same_key = ?22, version = version + 1 WHERE id = ?23") &&
      Prepare(s.version, "SELECT version FROM addresses WHERE id = ?1") && Prepare(s.get, get.c_str()) &&
      Prepare(s.remove, "DELETE FROM addresses WHERE id = ?1") &&
      Prepare(s.remove_groups, "DELETE FROM address_groups WHERE address_id = ?1") &&
      Prepare(s.add_group, "INSERT INTO address_groups(address_id, position, gruppe) VALUES(?1, ?2, ?3)") &&
      Prepare(s.by_email, "SELECT id FROM addresses WHERE email_key = ?1 AND email_key <> '' ORDER BY id LIMIT 1") &&
      Prepare(s.by_same, "SELECT id FROM addresses WHERE same_key = ?1 AND same_key <> '' ORDER BY id LIMIT 1") &&
      (s.words.Open(db_) || SqlFail("cannot read the address file")) &&
      (sqlite3_create_function_v2(db_, "bureau_chosen", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &s.chosen, ChosenFunction,
                                  nullptr, nullptr, nullptr) == SQLITE_OK ||
       SqlFail("cannot read the address file"));
  if (!ok) {
    const std::string why = error_;
    const StoreError kind = kind_;
    Close();
    return Fail(kind, why);
  }
  return true;
}

// Does everything in one write transaction, from reading the version to the last step. If two
// processes open the same old file, the second waits and then finds it up to date; if a step
// fails, the file stays as it was.
bool AddressStore::Migrate() {
  if (!Begin()) return false;
  // Callers record the reason first; the rollback leaves it alone.
  auto fail = [&] {
    Rollback();
    return false;
  };
  int version = 0;
  sqlite3_stmt* s = nullptr;
  bool has_schema = false;
  int tables = 0;
  if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &s, nullptr) != SQLITE_OK) {
    SqlFail("cannot read the address file");
    return fail();
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    ++tables;
    has_schema = has_schema || Column(s, 0) == "bureau_schema";
  }
  sqlite3_finalize(s);
  if (rc != SQLITE_DONE) {
    SqlFail("cannot read the address file");
    return fail();
  }
  // A database without any tables passes as a new file. One with tables but no bureau_schema
  // belongs to something else and must not be altered.
  if (!has_schema && tables > 0) {
    Fail(StoreError::kNotADatabase, "'" + path_ + "' is a database of another program, not an address file");
    return fail();
  }
  if (has_schema) {
    if (sqlite3_prepare_v2(db_, "SELECT max(version) FROM bureau_schema", -1, &s, nullptr) != SQLITE_OK) {
      SqlFail("cannot read the address file");
      return fail();
    }
    // max() gives a row even for an empty table, and its NULL reads as 0.
    if (sqlite3_step(s) == SQLITE_ROW) version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  // A newer layout is refused before anything is written, since this code cannot know what it
  // means.
  if (version > kSchemaVersion) {
    Fail(StoreError::kTooNew, "the address file '" + path_ + "' was made by a newer program (schema " +
                                  std::to_string(version) + ", this one knows " + std::to_string(kSchemaVersion) + ")");
    return fail();
  }
  // A file of schema 1 runs only kMigrations[1] and is then marked 2. A new file starts at 0, and
  // the first entry creates bureau_schema itself.
  for (; version < kSchemaVersion; ++version) {
    if (!Exec(kMigrations[version])) return fail();
    // Runs after the step that creates the index tables, and within the same transaction, so no
    // file is marked as schema 2 with an unfilled index.
    if (version + 1 == kWordIndexSchema && !RebuildWordIndex()) return fail();
    const std::string set = "UPDATE bureau_schema SET version = " + std::to_string(version + 1);
    if (!Exec(set.c_str())) return fail();
  }
  return Commit();
}

// Replaces the whole list: deletes the old rows, then inserts the new ones numbered from 0, which
// keeps their order. An empty list only deletes, as Delete wants. The caller must have a
// transaction open, or a failure halfway would lose groups.
bool AddressStore::WriteGroups(std::int64_t id, const std::vector<std::string>& groups) {
  Statements& s = *statements_;
  {
    Use use(s.remove_groups);
    sqlite3_bind_int64(s.remove_groups, 1, id);
    if (sqlite3_step(s.remove_groups) != SQLITE_DONE) return SqlFail("cannot write the address file");
  }
  for (std::size_t k = 0; k < groups.size(); ++k) {
    Use use(s.add_group);
    sqlite3_bind_int64(s.add_group, 1, id);
    sqlite3_bind_int64(s.add_group, 2, static_cast<std::int64_t>(k));
    Bind(s.add_group, 3, groups[k]);
    if (sqlite3_step(s.add_group) != SQLITE_DONE) return SqlFail("cannot write the address file");
  }
  return true;
}

bool AddressStore::RebuildWordIndex() {
  // Has an index object of its own because statements_ does not exist yet while Open migrates.
  WordIndex index;
  sqlite3_stmt* s = nullptr;
  if (!index.Open(db_) ||
      sqlite3_prepare_v2(db_, "SELECT id, name, vorname, firma, abteilung, ort, notiz FROM addresses", -1, &s, nullptr) !=
          SQLITE_OK) {
    return SqlFail("cannot bring the address file up to date");
  }
  index.BeginBatch();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    Address a;
    a.name = Column(s, 1);
    a.vorname = Column(s, 2);
    a.firma = Column(s, 3);
    a.abteilung = Column(s, 4);
    a.ort = Column(s, 5);
    a.notiz = Column(s, 6);
    // Leaves rc at SQLITE_ROW when the index fails, so the test after the loop reports a failure
    // instead of ending the batch.
    if (!index.Add(sqlite3_column_int64(s, 0), AddressWords(a))) break;
  }
  sqlite3_finalize(s);
  return (rc == SQLITE_DONE && index.EndBatch()) || SqlFail("cannot bring the address file up to date");
}

namespace {

// Binds ?1 to ?22 of the insert and the update.
void BindFields(sqlite3_stmt* s, const Address& a, const std::string& now) {
  // Fourteen texts for ?1 to ?14, in the order in which both statements name their columns. A new
  // field has to be added to both statements, here, and in kColumns with ReadRow.
  const std::string* texts[] = {&a.anrede, &a.titel,   &a.vorname, &a.name,  &a.firma, &a.abteilung, &a.strasse,
                                &a.plz,    &a.ort,     &a.land,    &a.telefon, &a.mobil, &a.fax,     &a.email};
  int k = 1;
  for (const std::string* t : texts) Bind(s, k++, *t);
  // The columns are NOT NULL, so a missing birthday is stored as an empty text; Birthdays leaves
  // those out.
  Bind(s, 15, a.geburtstag ? IsoDate(*a.geburtstag) : std::string());
  Bind(s, 16, a.notiz);
  Bind(s, 17, now);
  Bind(s, 18, now);
  // The keys are worked out anew at each write. If the folding changes, addresses already stored
  // keep their old keys until they are written again, and sorting and the duplicate search would
  // mix both.
  Bind(s, 19, SortName(a));
  Bind(s, 20, FoldForSearch(a.ort));
  Bind(s, 21, EmailKey(a));
  Bind(s, 22, SameKey(a));
}

}  // namespace

// Expects a checked address and an open transaction; on false the caller must roll back, as the
// row may already be in. The caller's address gets its id and stamps only after the row, the
// groups and the words are written.
bool AddressStore::Insert(Address& address, const std::string& now) {
  Statements& s = *statements_;
  {
    Use use(s.insert);
    BindFields(s.insert, address, now);
    if (sqlite3_step(s.insert) != SQLITE_DONE) return SqlFail("cannot write the address file");
  }
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  if (!WriteGroups(id, address.gruppen)) return false;
  if (!s.words.Add(id, AddressWords(address))) return SqlFail("cannot write the address file");
  address.id = id;
  address.version = 1;
  address.created = address.changed = now;
  return true;
}

bool AddressStore::Add(Address& address) {
  if (!Ready()) return false;
  if (const std::string why = CheckAddress(address); !why.empty()) return Fail(StoreError::kInvalid, why);
  // Insert fills in the id and the stamps before the commit. Working on a copy keeps the caller's
  // address unstored if the commit fails.
  Address stored = address;
  if (!Begin()) return false;
  if (!Insert(stored, Now())) {
    Rollback();
    return false;
  }
  if (!Commit()) return false;
  address = std::move(stored);
  return true;
}

bool AddressStore::ReadRow(sqlite3_stmt* s, Address& a) {
  // ForEach passes the same object for row after row, so groups and birthday of the row before
  // must go first.
  a = Address();
  a.id = sqlite3_column_int64(s, 0);
  a.version = sqlite3_column_int64(s, 1);
  std::string* texts[] = {&a.anrede, &a.titel,   &a.vorname, &a.name,  &a.firma, &a.abteilung, &a.strasse,
                          &a.plz,    &a.ort,     &a.land,    &a.telefon, &a.mobil, &a.fax,     &a.email};
  int k = 2;
  for (std::string* t : texts) *t = Column(s, k++);
  const std::string date = Column(s, 16);
  if (!date.empty()) a.geburtstag = ParseDate(date);
  a.notiz = Column(s, 17);
  a.created = Column(s, 18);
  a.changed = Column(s, 19);
  const std::string groups = Column(s, 20);
  if (!groups.empty()) {
    std::size_t from = 0;
    // "Kunden,Presse" gives substr(0, 6), then from = 7. At the last name comma is npos, and the
    // huge count just takes the rest.
    while (true) {
      const std::size_t comma = groups.find(',', from);
      a.gruppen.push_back(groups.substr(from, comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  return true;
}

bool AddressStore::Get(std::int64_t id, Address& address) {
  if (!Ready()) return false;
  Statements& s = *statements_;
  Use use(s.get);
  sqlite3_bind_int64(s.get, 1, id);
  // The id is the primary key, so one step decides: a row, no such address, or an error.
  const int rc = sqlite3_step(s.get);
  if (rc == SQLITE_ROW) return ReadRow(s.get, address);
  if (rc == SQLITE_DONE) return Fail(StoreError::kNotFound, "there is no address " + std::to_string(id));
  return SqlFail("cannot read the address file");
}

// Saves only if nobody else has saved since the address was read. If two copies are read at
// version 3, the first save makes it 4, and the second is refused because 4 is not 3. Check and
// update share one write transaction, so no other save fits between them.
bool AddressStore::Change(Address& address) {
  if (!Ready()) return false;
  if (address.id <= 0) return Fail(StoreError::kNotFound, "the address was never stored");
  if (const std::string why = CheckAddress(address); !why.empty()) return Fail(StoreError::kInvalid, why);
  Statements& s = *statements_;
  if (!Begin()) return false;
  auto fail = [&] {
    Rollback();
    return false;
  };
  std::int64_t stored_version = 0;
  {
    Use use(s.version);
    sqlite3_bind_int64(s.version, 1, address.id);
    const int rc = sqlite3_step(s.version);
    // Reported as changed elsewhere and not as not found: the caller held a copy, so the address
    // did exist.
    if (rc == SQLITE_DONE) {
      Fail(StoreError::kChangedElsewhere, "the address was deleted by someone else since it was opened");
      return fail();
    }
    if (rc != SQLITE_ROW) {
      SqlFail("cannot read the address file");
      return fail();
    }
    stored_version = sqlite3_column_int64(s.version, 0);
  }
  if (stored_version != address.version) {
    Fail(StoreError::kChangedElsewhere, "the address was changed by someone else since it was opened");
    return fail();
  }
  const std::string now = Now();
  {
    Use use(s.update);
    BindFields(s.update, address, now);
    // ?23 follows the 22 values that BindFields sets.
    sqlite3_bind_int64(s.update, 23, address.id);
    if (sqlite3_step(s.update) != SQLITE_DONE) {
      SqlFail("cannot write the address file");
      return fail();
    }
  }
  if (!WriteGroups(address.id, address.gruppen)) return fail();
  // The old words go first, or a word that was taken out of the address would still find it.
  if (!s.words.Remove(address.id) || !s.words.Add(address.id, AddressWords(address))) {
    SqlFail("cannot write the address file");
    return fail();
  }
  if (!Commit()) return false;
  // Follows the "version + 1" of the SQL, so the caller can save the same copy again without
  // reading it anew. Set only after the commit; a failed save leaves the copy as it was.
  address.version = stored_version + 1;
  address.changed = now;
  return true;
}

bool AddressStore::Delete(std::int64_t id) {
  if (!Ready()) return false;
  Statements& s = *statements_;
  if (!Begin()) return false;
  auto fail = [&] {
    Rollback();
    return false;
  };
  {
    Use use(s.remove);
    sqlite3_bind_int64(s.remove, 1, id);
    if (sqlite3_step(s.remove) != SQLITE_DONE) {
      SqlFail("cannot write the address file");
      return fail();
    }
  }
  // Must be asked before WriteGroups, whose own deletes would replace the count.
  if (sqlite3_changes(db_) == 0) {
    Fail(StoreError::kNotFound, "there is no address " + std::to_string(id));
    return fail();
  }
  // The tables declare no foreign keys, so groups and words left here would stay behind without an
  // address.
  if (!WriteGroups(id, {})) return fail();
  if (!s.words.Remove(id)) {
    SqlFail("cannot write the address file");
    return fail();
  }
  return Commit();
}

// The SQL of a query. A search text is looked up in the word index first,
// which leaves the ids it found in statements_->chosen: few of them are
// bound as a list (`ids`, ?5) and sorted; many are taken from the list in
// its order by bureau_chosen(id), where the page's end stops the reading.
bool AddressStore::QuerySql(const AddressQuery& q, bool count, std::string& sql, std::string& ids) {
  ids.clear();
  const std::vector<std::string> words = SearchWordsOf(q.text);
  IdSet& chosen = statements_->chosen;
  chosen.Clear();
  // A text that yields no words sets no condition, and the list then holds all addresses.
  if (!words.empty() && !statements_->words.Find(words, chosen)) return SqlFail("cannot read the address file");
  sql = count ? "SELECT count(*) FROM addresses a" : std::string("SELECT ") + kColumns + " FROM addresses a";
  // The first condition writes WHERE and the next one AND, so either can be missing.
  const char* join = " WHERE ";
  if (!words.empty()) {
    sql += join;
    if (chosen.Count() <= kFewFound) {
      ids = "[";
      // Builds a JSON list such as "[3,17]"; a size above 1 means an id already follows the
      // bracket. If nothing was found it is "[]", which is not an empty string, so it is still
      // bound and matches no address.
      for (const std::int64_t id : chosen.Ids()) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
      ids += "]";
      sql += "a.id IN (SELECT value FROM json_each(?5))";
    } else {
      sql += "bureau_chosen(a.id)";
    }
    join = " AND ";
  }
  if (!q.gruppe.empty()) {
    sql += join;
    sql += "a.id IN (SELECT address_id FROM address_groups WHERE gruppe = ?2)";
  }
  // A count needs no order and no page, so ?3 and ?4 do not occur in its SQL.
  if (count) return true;
  // The id settles ties, so addresses with equal names keep one order from page to page. Each
  // order matches an index of the first migration, which spares the sorting of a long list.
  switch (q.sort) {
    case SortOrder::kName: sql += " ORDER BY a.sort_name, a.id"; break;
    case SortOrder::kOrt: sql += " ORDER BY a.sort_ort, a.id"; break;
    case SortOrder::kPlz: sql += " ORDER BY a.plz, a.id"; break;
  }
  sql += " LIMIT ?3 OFFSET ?4";
  return true;
}

// Calls visit for each row until it returns false, which still counts as success. The address
// passed is overwritten by the next row, so a visitor that keeps it must copy it. The visitor must
// not start another search on this store: that would refill `chosen`, which bureau_chosen may
// still be reading.
bool AddressStore::ForEach(const AddressQuery& query, const std::function<bool(const Address&)>& visit) {
  if (!Ready()) return false;
  std::string sql, ids;
  if (!QuerySql(query, false, sql, ids)) return false;
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return SqlFail("cannot read the address file");
  // Finalizes the statement on every way out, also when visit stops early.
  struct Finalize {
    sqlite3_stmt* s;
    ~Finalize() { sqlite3_finalize(s); }
  } finalize{s};
  // ?5 stands in the SQL only when QuerySql filled ids.
  if (!ids.empty()) Bind(s, 5, ids);
  if (!query.gruppe.empty()) Bind(s, 2, query.gruppe);
  // SQLite takes -1 as no limit, while 0 gives no rows at all.
  sqlite3_bind_int64(s, 3, query.limit < 0 ? -1 : query.limit);
  sqlite3_bind_int64(s, 4, query.offset < 0 ? 0 : query.offset);
  Address a;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    ReadRow(s, a);
    if (!visit(a)) return true;
  }
  return rc == SQLITE_DONE || SqlFail("cannot read the address file");
}

bool AddressStore::Search(const AddressQuery& query, std::vector<Address>& found) {
  found.clear();
  return ForEach(query, [&](const Address& a) {
    found.push_back(a);
    return true;
  });
}

bool AddressStore::Count(const AddressQuery& query, std::int64_t& count) {
  if (!Ready()) return false;
  std::string sql, ids;
  if (!QuerySql(query, true, sql, ids)) return false;
  // Without a group the number of ids found is already the answer, and the SQL need not run. This
  // holds because every write changes the addresses and the word index in one transaction.
  if (query.gruppe.empty() && !SearchWordsOf(query.text).empty()) {
    count = statements_->chosen.Count();
    return true;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return SqlFail("cannot read the address file");
  if (!ids.empty()) Bind(s, 5, ids);
  if (!query.gruppe.empty()) Bind(s, 2, query.gruppe);
  // count(*) always gives one row, so anything else is an error.
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) count = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return rc == SQLITE_ROW || SqlFail("cannot read the address file");
}

bool AddressStore::Groups(std::vector<std::string>& groups) {
  groups.clear();
  if (!Ready()) return false;
  sqlite3_stmt* s = nullptr;
  // Sorted by bytes, SQLite's default, so "Zulieferer" comes before "andere". Spellings that
  // differ in case are separate groups.
  if (sqlite3_prepare_v2(db_, "SELECT DISTINCT gruppe FROM address_groups ORDER BY gruppe", -1, &s, nullptr) !=
      SQLITE_OK) {
    return SqlFail("cannot read the address file");
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) groups.push_back(Column(s, 0));
  sqlite3_finalize(s);
  return rc == SQLITE_DONE || SqlFail("cannot read the address file");
}

bool AddressStore::Birthdays(int month, std::vector<Birthday>& found) {
  found.clear();
  if (!Ready()) return false;
  if (month < 1 || month > 12) return Fail(StoreError::kInvalid, "a month is 1 to 12");
  sqlite3_stmt* s = nullptr;
  // Geburtstag is stored as YYYY-MM-DD (or empty).
  if (sqlite3_prepare_v2(db_,
                         "SELECT id, CAST(substr(geburtstag, 9, 2) AS INTEGER), CAST(substr(geburtstag, 1, 4) AS "
                         "INTEGER), vorname, name, firma FROM addresses WHERE geburtstag <> '' AND "
                         "CAST(substr(geburtstag, 6, 2) AS INTEGER) = ?1 ORDER BY 2, sort_name, id",
                         -1, &s, nullptr) != SQLITE_OK) {
    return SqlFail("cannot read the address file");
  }
  // For "1980-05-17" the SQL cuts out 17, 1980 and 05; the cast makes 05 the number 5, so it can
  // equal the month bound here. "ORDER BY 2" is the day.
  sqlite3_bind_int(s, 1, month);
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    Birthday b;
    b.id = sqlite3_column_int64(s, 0);
    b.day = sqlite3_column_int(s, 1);
    b.year = sqlite3_column_int(s, 2);
    const std::string vorname = Column(s, 3), name = Column(s, 4), firma = Column(s, 5);
    // Joins both names with a blank only if both are there, so "Anna" alone gets none. With
    // neither, the Firma stands in.
    b.name = vorname.empty() ? name : (name.empty() ? vorname : vorname + " " + name);
    if (b.name.empty()) b.name = firma;
    found.push_back(std::move(b));
  }
  sqlite3_finalize(s);
  return rc == SQLITE_DONE || SqlFail("cannot read the address file");
}

// True means that the lookup worked, not that it found something: id stays 0 when there is no
// duplicate. The e-mail address is tried first, and the lowest id wins. An address that is already
// stored can find itself.
bool AddressStore::FindDuplicateIn(const Address& address, std::int64_t& id, std::string& why) {
  id = 0;
  Statements& s = *statements_;
  const std::string email = EmailKey(address), same = SameKey(address);
  const std::pair<sqlite3_stmt*, const std::string*> lookups[] = {{s.by_email, &email}, {s.by_same, &same}};
  for (const auto& [stmt, key] : lookups) {
    // Addresses without an e-mail address must not match each other. The same condition in the SQL
    // lets SQLite use the index, which covers only keys that are not empty.
    if (key->empty()) continue;
    Use use(stmt);
    Bind(stmt, 1, *key);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
      id = sqlite3_column_int64(stmt, 0);
      why = stmt == s.by_email ? "same e-mail address" : "same Name, Vorname, PLZ and Straße";
      return true;
    }
    if (rc != SQLITE_DONE) return SqlFail("cannot read the address file");
  }
  return true;
}

bool AddressStore::FindDuplicate(const Address& address, std::int64_t& id, std::string& why) {
  return Ready() && FindDuplicateIn(address, id, why);
}

// Adds all items except duplicates, or none at all: an invalid item or a failed write stops the
// whole import. Items need a line other than 0, because an earlier_line of 0 means that no
// duplicate was found.
bool AddressStore::Import(std::vector<ImportItem>& items, std::vector<Duplicate>& duplicates, std::int64_t& added) {
  duplicates.clear();
  added = 0;
  if (!Ready()) return false;
  // Checks all items before the transaction begins, so a bad line costs no write and does not hold
  // the file.
  for (const ImportItem& item : items) {
    if (const std::string why = CheckAddress(item.address); !why.empty()) {
      return Fail(StoreError::kInvalid, "line " + std::to_string(item.line) + ": " + why);
    }
  }
  if (!Begin()) return false;
  WordIndex& index = statements_->words;
  // Every way out from here goes through EndBatch or DropBatch, since the index object stays in
  // use after this call.
  index.BeginBatch();
  auto fail = [&] {
    index.DropBatch();
    Rollback();
    return false;
  };
  // One stamp for the whole import, so its addresses can be recognised by it.
  const std::string now = Now();
  std::unordered_map<std::string, int> emails, sames;  // key -> line
  std::int64_t count = 0;
  for (ImportItem& item : items) {
    Duplicate d;
    d.line = item.line;
    const std::string email = EmailKey(item.address), same = SameKey(item.address);
    if (auto it = emails.find(email); !email.empty() && it != emails.end()) {
      d.earlier_line = it->second;
      d.why = "same e-mail address";
    } else if (auto jt = sames.find(same); !same.empty() && jt != sames.end()) {
      d.earlier_line = jt->second;
      d.why = "same Name, Vorname, PLZ and Straße";
    } else if (!FindDuplicateIn(item.address, d.stored_id, d.why)) {
      return fail();
    }
    if (d.earlier_line != 0 || d.stored_id != 0) {
      duplicates.push_back(std::move(d));
      continue;
    }
    if (!Insert(item.address, now)) return fail();
    // Only items that were added are remembered, so earlier_line always names a line that was
    // taken.
    if (!email.empty()) emails.emplace(email, item.line);
    if (!same.empty()) sames.emplace(same, item.line);
    ++count;
  }
  // Comes before the commit, so that the words are written in the same transaction as their
  // addresses.
  if (!index.EndBatch()) {
    SqlFail("cannot write the address file");
    return fail();
  }
  if (!Commit()) return false;
  // Set only now; after a failure the caller reads 0.
  added = count;
  return true;
}

}  // namespace bureau::addresses
