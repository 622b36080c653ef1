// The search index of the address store: which addresses have a word that
// begins with a given text, answered fast enough for a list that is
// searched again at every key, even for one letter that a third of a large
// book matches.
//
// Two tables hold it, both kept by the store in the transactions of its
// changes:
// - address_words (address_id, word): the distinct folded words of each
//   address, with an index by word: a prefix of five bytes or more is a
//   range of that index, which few words fall into;
// - address_prefixes (prefix, block, bits): for every prefix of up to four
//   bytes (whole characters) of those words, a bitmap of the ids that have
//   it, 4096 ids a block: the short prefixes that match many addresses are
//   read in a few blocks, and counted and combined as bits.
#ifndef BUREAU_ADDRESSES_WORD_INDEX_H_
#define BUREAU_ADDRESSES_WORD_INDEX_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "addresses/address.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bureau::addresses {

// A set of address ids, as bitmaps of 4096 ids.
class IdSet {
 public:
  static constexpr int kBlockBits = 4096;
  using Block = std::array<std::uint64_t, kBlockBits / 64>;

  void Clear() { blocks_.clear(); }
  void Insert(std::int64_t id);
  bool Contains(std::int64_t id) const;
  std::int64_t Count() const;
  // Keeps the ids that `other` holds too.
  void IntersectWith(const IdSet& other);
  // Every id, ascending.
  std::vector<std::int64_t> Ids() const;
  // The block `index` as stored (512 bytes, id index * 4096 + k is bit k % 8
  // of byte k / 8), and back.
  static std::string Bytes(const Block& block);
  static Block FromBytes(const void* bytes, int size);
  std::map<std::int64_t, Block>& blocks() { return blocks_; }

 private:
  std::map<std::int64_t, Block> blocks_;
};

// The folded words of a text as the search splits them: runs of ASCII
// letters and digits and of any non-ASCII characters; bytes that are no
// UTF-8 are left out.
std::vector<std::string> SearchWordsOf(std::string_view text);

// The distinct words an address is found by: those of Name, Vorname, Firma,
// Abteilung, Ort and Notiz.
std::vector<std::string> AddressWords(const Address& address);

class WordIndex {
 public:
  WordIndex() = default;
  ~WordIndex();
  WordIndex(const WordIndex&) = delete;
  WordIndex& operator=(const WordIndex&) = delete;

  // Prepares the statements on `db`, whose tables exist. False on an
  // SQLite error (see sqlite3_errmsg).
  bool Open(sqlite3* db);

  // The words of address `id`, which has none yet.
  bool Add(std::int64_t id, const std::vector<std::string>& words);
  // Takes the words of address `id` out.
  bool Remove(std::int64_t id);

  // Between Begin- and EndBatch, Add keeps the bitmaps in memory and writes
  // them at the end, once for the whole batch; DropBatch forgets them (the
  // transaction was rolled back).
  void BeginBatch() { batch_ = true; }
  bool EndBatch();
  void DropBatch();

  // The ids that have, for each of `words`, a word that begins with it.
  bool Find(const std::vector<std::string>& words, IdSet& found);

 private:
  bool ReadPrefix(const std::string& prefix, IdSet& ids);
  bool ReadRange(const std::string& prefix, IdSet& ids);
  bool ChangeBits(const std::string& prefix, std::int64_t block, const IdSet::Block& bits, bool set);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* add_word_ = nullptr;
  sqlite3_stmt* words_of_ = nullptr;
  sqlite3_stmt* remove_words_ = nullptr;
  sqlite3_stmt* range_ = nullptr;
  sqlite3_stmt* prefix_ = nullptr;
  sqlite3_stmt* block_ = nullptr;
  sqlite3_stmt* put_block_ = nullptr;
  sqlite3_stmt* drop_block_ = nullptr;
  bool batch_ = false;
  std::map<std::string, IdSet> pending_;
};

}  // namespace bureau::addresses

#endif  // BUREAU_ADDRESSES_WORD_INDEX_H_
