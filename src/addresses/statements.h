// The address store's small helpers around SQLite statements, for the store
// and its word index (an internal header: it needs SQLite's).
#ifndef BUREAU_ADDRESSES_STATEMENTS_H_
#define BUREAU_ADDRESSES_STATEMENTS_H_

#include <sqlite3.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace bureau::addresses::sql {

// A prepared statement reset (and its parameters cleared) when the scope
// ends, so that it holds no read lock.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

 private:
  sqlite3_stmt* s_;
};

inline void Bind(sqlite3_stmt* s, int k, std::string_view text) {
  sqlite3_bind_text(s, k, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

inline std::string Column(sqlite3_stmt* s, int k) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, k));
  return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, k)));
}

}  // namespace bureau::addresses::sql

#endif  // BUREAU_ADDRESSES_STATEMENTS_H_
