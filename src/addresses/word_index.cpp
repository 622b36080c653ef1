/*
 * Finds addresses by the beginnings of their words. The words are kept as rows in one table, and
 * for short prefixes a second table holds bitmaps of address ids, cut into blocks. Add and Remove
 * keep both tables in step; in a batch, Add collects the bitmap bits in memory until EndBatch
 * writes them. Find looks up short words in the bitmaps and longer ones in the word rows, and
 * intersects the results. Queries have to be split by the same SearchWordsOf as the addresses, or
 * the stored words will not match.
 */
#include "addresses/word_index.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include "addresses/statements.h"

namespace bureau::addresses {
namespace {

using sql::Bind;
using sql::Use;

// Prefixes of up to this many bytes have bitmaps.
constexpr std::size_t kPrefixBytes = 4;

// Rounds down for negative ids too, where plain division would round towards zero. Id -1 lies in
// block -1 and, by BitOf, at the block's last bit, so BitOf stays within 0 to kBlockBits - 1.
std::int64_t BlockOf(std::int64_t id) { return id >= 0 ? id / IdSet::kBlockBits : (id + 1) / IdSet::kBlockBits - 1; }
std::size_t BitOf(std::int64_t id) { return static_cast<std::size_t>(id - BlockOf(id) * IdSet::kBlockBits); }

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The prefixes of whole characters and up to kPrefixBytes bytes of `words`.
std::set<std::string> ShortPrefixes(const std::vector<std::string>& words) {
  std::set<std::string> prefixes;
  for (const std::string& w : words) {
    // A prefix ends only where the next byte begins a character. The bytes m, C3 BC, l, l give
    // "m", "mü" and "mül", and nothing for the cut through the ü. The stored bitmaps depend on
    // kPrefixBytes: after raising it, Find would look for prefixes that were never written.
    for (std::size_t end = 1; end <= std::min(w.size(), kPrefixBytes); ++end) {
      if (end == w.size() || !IsContinuation(w[end])) prefixes.insert(w.substr(0, end));
    }
  }
  return prefixes;
}

}  // namespace

void IdSet::Insert(std::int64_t id) {
  const std::size_t bit = BitOf(id);
  blocks_[BlockOf(id)][bit / 64] |= std::uint64_t{1} << (bit % 64);
}

bool IdSet::Contains(std::int64_t id) const {
  const auto it = blocks_.find(BlockOf(id));
  if (it == blocks_.end()) return false;
  const std::size_t bit = BitOf(id);
  return (it->second[bit / 64] >> (bit % 64) & 1) != 0;
}

std::int64_t IdSet::Count() const {
  std::int64_t n = 0;
  for (const auto& [index, block] : blocks_) {
    for (const std::uint64_t word : block) n += std::popcount(word);
  }
  return n;
}

// Blocks that become empty are erased. The inner loop must go through all words even after `any`
// is true, because it also does the masking.
void IdSet::IntersectWith(const IdSet& other) {
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    const auto theirs = other.blocks_.find(it->first);
    bool any = false;
    if (theirs != other.blocks_.end()) {
      for (std::size_t k = 0; k < it->second.size(); ++k) any |= (it->second[k] &= theirs->second[k]) != 0;
    }
    it = any ? std::next(it) : blocks_.erase(it);
  }
}

std::vector<std::int64_t> IdSet::Ids() const {
  std::vector<std::int64_t> ids;
  for (const auto& [index, block] : blocks_) {
    for (std::size_t k = 0; k < block.size(); ++k) {
      // Takes out the lowest set bit on each turn: a word with bits 1 and 3 set gives 1, then 3,
      // then ends. Block, word and bit add up to the id again, which reverses BlockOf and BitOf.
      for (std::uint64_t word = block[k]; word != 0; word &= word - 1) {
        ids.push_back(index * kBlockBits + static_cast<std::int64_t>(k * 64) + std::countr_zero(word));
      }
    }
  }
  return ids;
}

// The form stored in the database: byte k holds bits 8k to 8k + 7, whatever the byte order of the
// machine. Bit 9 is the value 2 in byte 1. FromBytes must stay its exact reverse.
std::string IdSet::Bytes(const Block& block) {
  std::string bytes(kBlockBits / 8, '\0');
  for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(block[k / 8] >> (k % 8 * 8) & 0xFF);
  return bytes;
}

// Bytes missing from a short blob count as zero, and those beyond a block are ignored.
IdSet::Block IdSet::FromBytes(const void* bytes, int size) {
  Block block{};
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t k = 0; k < std::min<std::size_t>(static_cast<std::size_t>(size), kBlockBits / 8); ++k) {
    block[k / 8] |= std::uint64_t{p[k]} << (k % 8 * 8);
  }
  return block;
}

std::vector<std::string> SearchWordsOf(std::string_view text) {
  std::string folded = FoldForSearch(text);
  // A character cut off (a key half typed) or other bytes that are no
  // UTF-8 find nothing: they are left out.
  for (std::size_t bad = 0; FindBadUtf8(folded, bad);) folded.erase(bad, 1);
  // Bytes from 0x80 up count as letters, so words with other than ASCII characters stay whole.
  // Capital ASCII letters would separate words, which is why the text has to be folded first.
  std::vector<std::string> words;
  std::string word;
  for (const char c : folded) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      // A moved-from string has no defined content, so it is cleared before the next word is
      // built.
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::vector<std::string> AddressWords(const Address& a) {
  std::vector<std::string> words;
  // Only these fields can be searched. Addresses already indexed keep their stored words when this
  // list changes, until they are indexed again.
  for (const std::string* t : {&a.name, &a.vorname, &a.firma, &a.abteilung, &a.ort, &a.notiz}) {
    for (std::string& w : SearchWordsOf(*t)) words.push_back(std::move(w));
  }
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  return words;
}

// The index has to be destroyed before the connection is closed, since sqlite3_close refuses while
// statements are still open.
WordIndex::~WordIndex() {
  for (sqlite3_stmt* s : {add_word_, words_of_, remove_words_, range_, prefix_, block_, put_block_, drop_block_}) {
    sqlite3_finalize(s);
  }
}

// The tables must already exist, as preparing a statement for an unknown table fails. The first
// failure ends the chain and gives false.
bool WordIndex::Open(sqlite3* db) {
  db_ = db;
  auto prepare = [&](sqlite3_stmt*& s, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) == SQLITE_OK;
  };
  return prepare(add_word_, "INSERT OR IGNORE INTO address_words(address_id, word) VALUES(?1, ?2)") &&
         prepare(words_of_, "SELECT word FROM address_words WHERE address_id = ?1") &&
         prepare(remove_words_, "DELETE FROM address_words WHERE address_id = ?1") &&
         prepare(range_, "SELECT address_id FROM address_words WHERE word >= ?1 AND word < ?2") &&
         prepare(prefix_, "SELECT block, bits FROM address_prefixes WHERE prefix = ?1") &&
         prepare(block_, "SELECT bits FROM address_prefixes WHERE prefix = ?1 AND block = ?2") &&
         prepare(put_block_, "INSERT OR REPLACE INTO address_prefixes(prefix, block, bits) VALUES(?1, ?2, ?3)") &&
         prepare(drop_block_, "DELETE FROM address_prefixes WHERE prefix = ?1 AND block = ?2");
}

// Reads the stored block, sets or clears the given bits and writes it back. A missing row counts
// as an empty block, and a block left without bits is deleted rather than stored as zeros.
bool WordIndex::ChangeBits(const std::string& prefix, std::int64_t block, const IdSet::Block& bits, bool set) {
  IdSet::Block stored{};
  {
    Use use(block_);
    Bind(block_, 1, prefix);
    sqlite3_bind_int64(block_, 2, block);
    const int rc = sqlite3_step(block_);
    if (rc == SQLITE_ROW) stored = IdSet::FromBytes(sqlite3_column_blob(block_, 0), sqlite3_column_bytes(block_, 0));
    else if (rc != SQLITE_DONE) return false;
  }
  bool any = false;
  for (std::size_t k = 0; k < stored.size(); ++k) {
    stored[k] = set ? stored[k] | bits[k] : stored[k] & ~bits[k];
    any = any || stored[k] != 0;
  }
  sqlite3_stmt* s = any ? put_block_ : drop_block_;
  Use use(s);
  Bind(s, 1, prefix);
  sqlite3_bind_int64(s, 2, block);
  if (any) {
    const std::string bytes = IdSet::Bytes(stored);
    sqlite3_bind_blob(s, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  }
  return sqlite3_step(s) == SQLITE_DONE;
}

// The word rows are written at once even in a batch; only the bitmaps wait. Until EndBatch a
// search for a short word therefore misses the new addresses. After false some rows may already be
// written, so the caller needs a transaction to undo them.
bool WordIndex::Add(std::int64_t id, const std::vector<std::string>& words) {
  for (const std::string& w : words) {
    Use use(add_word_);
    sqlite3_bind_int64(add_word_, 1, id);
    Bind(add_word_, 2, w);
    if (sqlite3_step(add_word_) != SQLITE_DONE) return false;
  }
  IdSet one;
  one.Insert(id);
  for (const std::string& prefix : ShortPrefixes(words)) {
    if (batch_) {
      pending_[prefix].Insert(id);
    } else if (!ChangeBits(prefix, one.blocks().begin()->first, one.blocks().begin()->second, true)) {
      return false;
    }
  }
  return true;
}

// Takes the words from the table and not from the address, so that exactly those bits are cleared
// that were set for it, even if the address has changed since. They have to be read before their
// rows are deleted.
bool WordIndex::Remove(std::int64_t id) {
  std::vector<std::string> words;
  {
    Use use(words_of_);
    sqlite3_bind_int64(words_of_, 1, id);
    int rc;
    while ((rc = sqlite3_step(words_of_)) == SQLITE_ROW) {
      words.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(words_of_, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(words_of_, 0)));
    }
    if (rc != SQLITE_DONE) return false;
  }
  {
    Use use(remove_words_);
    sqlite3_bind_int64(remove_words_, 1, id);
    if (sqlite3_step(remove_words_) != SQLITE_DONE) return false;
  }
  IdSet one;
  one.Insert(id);
  for (const std::string& prefix : ShortPrefixes(words)) {
    if (!ChangeBits(prefix, one.blocks().begin()->first, one.blocks().begin()->second, false)) return false;
  }
  return true;
}

bool WordIndex::EndBatch() {
  batch_ = false;
  // Taken out of the member first, so that the batch is over and empty even if a write fails. Each
  // prefix and block is written once, however many ids were collected for it.
  std::map<std::string, IdSet> pending = std::move(pending_);
  pending_.clear();
  for (auto& [prefix, ids] : pending) {
    for (const auto& [block, bits] : ids.blocks()) {
      if (!ChangeBits(prefix, block, bits, true)) return false;
    }
  }
  return true;
}

// Forgets only the collected bits; the word rows Add has written are left for the caller to roll
// back.
void WordIndex::DropBatch() {
  batch_ = false;
  pending_.clear();
}

bool WordIndex::ReadPrefix(const std::string& prefix, IdSet& ids) {
  Use use(prefix_);
  Bind(prefix_, 1, prefix);
  int rc;
  while ((rc = sqlite3_step(prefix_)) == SQLITE_ROW) {
    ids.blocks()[sqlite3_column_int64(prefix_, 0)] =
        IdSet::FromBytes(sqlite3_column_blob(prefix_, 1), sqlite3_column_bytes(prefix_, 1));
  }
  return rc == SQLITE_DONE;
}

bool WordIndex::ReadRange(const std::string& prefix, IdSet& ids) {
  // Every word that begins with the prefix, and only those, lies between
  // it and the prefix followed by 0xFF, a byte no UTF-8 text holds.
  Use use(range_);
  Bind(range_, 1, prefix);
  Bind(range_, 2, prefix + '\xFF');
  int rc;
  while ((rc = sqlite3_step(range_)) == SQLITE_ROW) ids.Insert(sqlite3_column_int64(range_, 0));
  return rc == SQLITE_DONE;
}

// Each word must begin some word of the address, and all of them must match. No words give an
// empty result and true; false means that the database failed.
bool WordIndex::Find(const std::vector<std::string>& words, IdSet& found) {
  found.Clear();
  // The longest word first: it is likely the one that finds the fewest.
  std::vector<std::string> order = words;
  std::stable_sort(order.begin(), order.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (std::size_t k = 0; k < order.size(); ++k) {
    IdSet ids;
    // The limit has to be the same as in ShortPrefixes: up to 4 bytes one bitmap lookup answers,
    // while a longer word needs the range of rows.
    if (!(order[k].size() <= kPrefixBytes ? ReadPrefix(order[k], ids) : ReadRange(order[k], ids))) return false;
    if (k == 0) found = std::move(ids);
    else found.IntersectWith(ids);
    // An empty intersection stays empty, so the remaining words need no query.
    if (found.Count() == 0) break;
  }
  return true;
}

}  // namespace bureau::addresses
