// Text search over the stored lines, each read in place once. The scan
// looks at eight cells at a time for the pattern's first two characters in
// either case and tries a full match only where both are found.
#include "editor/search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/host.h"

namespace bureau::editor {
namespace {

constexpr std::uint8_t kUmlautSmallA = 132, kUmlautCapitalA = 142;
constexpr std::uint8_t kUmlautSmallO = 148, kUmlautCapitalO = 153;
constexpr std::uint8_t kUmlautSmallU = 129, kUmlautCapitalU = 154;

// Each character as a case-ignoring search sees it, and back: the small
// form of each folded capital (every other character stands for itself).
struct CaseTables {
  std::array<std::uint8_t, 256> folded{};
  std::array<std::uint8_t, 256> small{};
};

constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (int c = 0; c < 256; ++c) t.folded[c] = t.small[c] = static_cast<std::uint8_t>(c);
  for (int c = 'a'; c <= 'z'; ++c) {
    t.folded[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
    t.small[c - 'a' + 'A'] = static_cast<std::uint8_t>(c);
  }
  const std::uint8_t pairs[3][2] = {
      {kUmlautSmallA, kUmlautCapitalA}, {kUmlautSmallO, kUmlautCapitalO}, {kUmlautSmallU, kUmlautCapitalU}};
  for (const auto& [small, capital] : pairs) {
    t.folded[small] = capital;
    t.small[capital] = small;
  }
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

std::uint8_t Fold(std::uint8_t ch, bool ignore_case) { return ignore_case ? kCase.folded[ch] : ch; }

// How the search compares, fixed for one call.
struct Comparison {
  std::span<const std::uint8_t> pattern;
  bool ignore_case;
  bool whole_words;
};

// The match becomes the block; the window shows its line at the top.
void TakeMatch(EditorContext& ctx, const BlockRange& match) {
  ctx.block_start_line = static_cast<std::int16_t>(match.start_line);
  ctx.block_start_col = static_cast<std::int16_t>(match.start_col);
  ctx.block_end_line = static_cast<std::int16_t>(match.end_line);
  ctx.block_end_col = static_cast<std::int16_t>(match.end_col);
  ctx.top_line = ctx.block_start_line;
  ctx.cursor_line = ctx.block_start_line;
  ctx.cursor_col = ctx.block_start_col;
  ctx.redraw_from = ctx.block_start_line;
  ctx.redraw_to = static_cast<std::int16_t>(std::min(32767, match.start_line + ctx.window_height));
}

int NotFound(EditorContext& ctx) {
  ctx.block_start_line = ctx.block_start_col = ctx.block_end_line = ctx.block_end_col = 0;
  return 0;
}

// MatchAt on lines already in hand: `here` is line `line`, `next` the line
// after it (empty when there is none).
bool MatchRuns(const EditorContext& ctx, const LineView& here, const LineView& next, int line, int col,
               const Comparison& c, BlockRange& match) {
  // Run 1: cells col .. cell_count of the line; run 2: the whole next line.
  // Cells the element lacks read as 0, which no pattern character equals.
  const LineView* runs[2] = {&here, &next};
  const int first[2] = {col, 1};
  std::size_t p = 0;
  for (int r = 0; r < 2; ++r) {
    const LineView& run = *runs[r];
    const int length = run.cell_count() - first[r] + 1;
    for (int j = 1; j <= length; ++j) {
      const int k = first[r] + j - 1;
      const std::uint8_t ch = run.ch(k);
      if (j == length && ch == kHyphen) break;  // a hyphenation point
      if (Fold(ch, c.ignore_case) != Fold(c.pattern[p], c.ignore_case)) return false;
      if (++p < c.pattern.size()) continue;
      if (c.whole_words) {
        const bool before = col == 1 || IsDelimiter(ctx, here.ch(col - 1));
        const bool after = j == length || IsDelimiter(ctx, run.ch(k + 1));
        if (!before || !after) return false;
      }
      match = {line, col, line + r, k};
      return true;
    }
  }
  return false;
}

// The cells worth trying: a cell whose character folds to the pattern's
// first one and, in blocks of cells that end before the line's last cell
// (a hyphenation point, or the end of the run), whose next two cells hold
// the pattern's second and third characters as far as it has them. Only
// candidates reach MatchRuns, which decides.
constexpr int kBlockCells = 8;   // cells a block looks at
constexpr int kFilterChars = 3;  // pattern characters a block compares

struct CandidateFilter {
  // For each of the first kFilterChars pattern characters: the two cell
  // characters that fold to it (the same one twice with exact case, or
  // for a character without a second case).
  std::uint8_t cases[kFilterChars][2] = {};
  // A cell character c may be one of the two when (c | bits) == value:
  // `bits` are the bits in which the two differ. This lets some other
  // characters through (never for a letter a-z), and, with all bits set,
  // every character where the pattern has no character left.
  std::uint8_t bits[kFilterChars] = {};
  std::uint8_t value[kFilterChars] = {};

  explicit CandidateFilter(const Comparison& c) {
    const std::size_t chars = std::min<std::size_t>(c.pattern.size(), kFilterChars);
    for (std::size_t i = 0; i < kFilterChars; ++i) {
      if (i >= chars) {
        bits[i] = value[i] = 0xFF;
        continue;
      }
      const std::uint8_t f = Fold(c.pattern[i], c.ignore_case);
      cases[i][0] = f;
      cases[i][1] = c.ignore_case ? kCase.small[f] : f;
      bits[i] = cases[i][0] ^ cases[i][1];
      value[i] = cases[i][0] | cases[i][1];
    }
  }

  bool First(std::uint8_t ch) const { return ch == cases[0][0] || ch == cases[0][1]; }
};

// Bit 2i set when cell k + i (i = 0..7) may be a candidate: its character
// and the next two pass the filter's bit test. `at` points at cell k's
// character, and the bytes up to at + 19 may be read.
#if defined(__SSE2__)
class BlockTest {
 public:
  explicit BlockTest(const CandidateFilter& f) {
    for (int i = 0; i < kFilterChars; ++i) {
      bits_[i] = _mm_set1_epi8(static_cast<char>(f.bits[i]));
      value_[i] = _mm_set1_epi8(static_cast<char>(f.value[i]));
    }
  }
  unsigned operator()(const std::uint8_t* at) const {
    __m128i hits = Test(at, 0);
    for (int i = 1; i < kFilterChars; ++i) hits = _mm_and_si128(hits, Test(at, i));
    return static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0x5555u;
  }

 private:
  __m128i Test(const std::uint8_t* at, int i) const {
    const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2 * i));
    return _mm_cmpeq_epi8(_mm_or_si128(cells, bits_[i]), value_[i]);
  }
  __m128i bits_[kFilterChars];
  __m128i value_[kFilterChars];
};
#else
class BlockTest {
 public:
  explicit BlockTest(const CandidateFilter& f) : f_(f) {}
  unsigned operator()(const std::uint8_t* at) const {
    unsigned mask = 0;
    for (int k = 0; k < kBlockCells; ++k) {
      bool hit = true;
      for (int i = 0; i < kFilterChars; ++i) hit = hit && (at[2 * (k + i)] | f_.bits[i]) == f_.value[i];
      if (hit) mask |= 1u << (2 * k);
    }
    return mask;
  }

 private:
  const CandidateFilter& f_;
};
#endif

// The last cell that may start a block of BlockTest in `view`; below
// 1 when none may.
int LastBlockStart(const LineView& view) {
  // The block reads the characters of cells k .. k + 9, up to the byte
  // CellOffset(k) + 19 of the bytes, and all of them lie before the line's
  // last cell.
  const int by_bytes = (static_cast<int>(view.size()) - 26) / 2;
  return std::min(view.cell_count() - kBlockCells - kFilterChars + 1, by_bytes);
}

// Tries the candidates among cells lo..hi of `view` (line `line`, `next`
// after it) from lo upwards; true with the match at the first success.
bool ScanForward(const EditorContext& ctx, const LineView& view, const LineView& next, int line, int lo, int hi,
                 const Comparison& c, const CandidateFilter& f, const BlockTest& block, BlockRange& match) {
  const int last_block = std::min(LastBlockStart(view), hi - kBlockCells + 1);
  const std::uint8_t* bytes = view.bytes().data();
  int n = lo;
  for (; n <= last_block; n += kBlockCells) {
    for (unsigned mask = block(bytes + CellOffset(n)); mask != 0; mask &= mask - 1) {
      const int k = n + std::countr_zero(mask) / 2;
      if (MatchRuns(ctx, view, next, line, k, c, match)) return true;
    }
  }
  for (; n <= hi; ++n) {
    if (f.First(view.ch(n)) && MatchRuns(ctx, view, next, line, n, c, match)) return true;
  }
  return false;
}

// As ScanForward, from hi downwards.
bool ScanBackward(const EditorContext& ctx, const LineView& view, const LineView& next, int line, int lo, int hi,
                  const Comparison& c, const CandidateFilter& f, const BlockTest& block, BlockRange& match) {
  const int last_block = LastBlockStart(view);
  const std::uint8_t* bytes = view.bytes().data();
  int n = hi;
  // Single cells until a whole block below n may be read.
  for (; n >= lo && n - kBlockCells + 1 > last_block; --n) {
    if (f.First(view.ch(n)) && MatchRuns(ctx, view, next, line, n, c, match)) return true;
  }
  for (; n - kBlockCells + 1 >= lo; n -= kBlockCells) {
    const int start = n - kBlockCells + 1;
    for (unsigned mask = block(bytes + CellOffset(start)); mask != 0;) {
      const int bit = std::bit_width(mask) - 1;
      if (MatchRuns(ctx, view, next, line, start + bit / 2, c, match)) return true;
      mask &= ~(1u << bit);
    }
  }
  for (; n >= lo; --n) {
    if (f.First(view.ch(n)) && MatchRuns(ctx, view, next, line, n, c, match)) return true;
  }
  return false;
}

}  // namespace

bool SearchIgnoresCase(int mode) { return mode < 0 || mode > 3 || (mode & 1) == 0; }
bool SearchWholeWords(int mode) { return mode == 2 || mode == 3; }

std::uint8_t FoldCase(std::uint8_t ch, int mode) { return Fold(ch, SearchIgnoresCase(mode)); }

bool MatchAt(const EditorContext& ctx, const LineStore& lines, int line, int col, std::span<const std::uint8_t> pattern,
             int mode, BlockRange& match) {
  if (pattern.empty()) return false;
  const LineView next = line < ctx.line_count ? lines.View(line + 1) : LineView{};
  return MatchRuns(ctx, lines.View(line), next, line, col, {pattern, SearchIgnoresCase(mode), SearchWholeWords(mode)},
                   match);
}

int FindText(EditorContext& ctx, const LineStore& lines, std::span<const std::uint8_t> pattern, int direction, int mode) {
  if (pattern.empty() || (direction != kSearchForward && direction != kSearchBackward)) return NotFound(ctx);
  const Comparison c{pattern, SearchIgnoresCase(mode), SearchWholeWords(mode)};
  const CandidateFilter filter(c);
  const BlockTest block(filter);
  int from_line = ctx.cursor_line;
  int from_col = ctx.cursor_col & 0xFF;
  BlockRange match;
  // Each line is fetched once; a match may read on into the line after it.
  auto view_after = [&](int i) { return i < ctx.line_count ? lines.View(i + 1) : LineView{}; };
  if (direction == kSearchForward) {
    if (from_line < 1) from_line = from_col = 1;
    LineView view = from_line <= ctx.line_count ? lines.View(from_line) : LineView{};
    for (int i = from_line; i <= ctx.line_count; ++i) {
      const LineView next = view_after(i);
      const int lo = i == from_line ? std::max(from_col, 1) : 1;
      if (ScanForward(ctx, view, next, i, lo, view.cell_count(), c, filter, block, match)) {
        TakeMatch(ctx, match);
        return 1;
      }
      view = next;
    }
  } else {
    if (from_line > ctx.line_count) {
      from_line = ctx.line_count;
      from_col = kMaxCells;
    }
    LineView next = from_line >= 1 ? view_after(from_line) : LineView{};
    for (int i = from_line; i >= 1; --i) {
      const LineView view = lines.View(i);
      const int count = view.cell_count();
      const int hi = i == from_line ? std::min(from_col, count) : count;
      if (ScanBackward(ctx, view, next, i, 1, hi, c, filter, block, match)) {
        TakeMatch(ctx, match);
        return 1;
      }
      next = view;
    }
  }
  return NotFound(ctx);
}

// ------------------------------------------------------------ native functions

void NativeCFindTex(host::Runtime& rt) {
  EditorContext* ctx = CurrentEditor(rt);
  if (ctx == nullptr) {
    host::HostReturnInt(rt, -1);
    return;
  }
  const char* text = host::HostParamText(rt, 2);
  const std::size_t size = text != nullptr ? host::HostParamTextLength(rt, 2) : 0;
  const std::size_t length = text != nullptr ? ::strnlen(text, size) : 0;
  const std::span<const std::uint8_t> pattern(reinterpret_cast<const std::uint8_t*>(text), length);
  const int found = FindText(*ctx, HostLineStore(rt), pattern, host::HostParamInt(rt, 3), host::HostParamInt(rt, 4));
  host::HostReturnInt(rt, static_cast<std::int16_t>(found));
}

}  // namespace bureau::editor
