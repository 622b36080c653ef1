// Moving characters between the cells of a stored line (a character byte
// and an attribute byte each) and plain runs of bytes, sixteen cells at a
// time where the processor has the vector instructions for it.
#ifndef BUREAU_EDITOR_CELL_RUNS_H_
#define BUREAU_EDITOR_CELL_RUNS_H_

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bureau::editor {

// Every function reads and writes exactly the bytes its counts name: the
// vector steps only take blocks that lie wholly inside them. A count of 16 or
// more ends with a block that overlaps the one before (its bytes are written
// twice, with the same values); a shorter count goes through a plain loop.

// Writes n cells at `cells` (2n bytes): the characters chars[0 .. n), each
// with the attribute `attr`.
inline void SpreadChars(const std::uint8_t* chars, std::size_t n, std::uint8_t attr, std::uint8_t* cells) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
    const auto spread16 = [&](std::size_t k) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * k), _mm_unpacklo_epi8(c, a));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * k + 16), _mm_unpackhi_epi8(c, a));
    };
    for (std::size_t k = 0; k + 16 < n; k += 16) spread16(k);
    spread16(n - 16);
    return;
  }
#endif
  for (std::size_t k = 0; k < n; ++k) {
    cells[2 * k] = chars[k];
    cells[2 * k + 1] = attr;
  }
}

#if defined(__SSE2__)
// The characters of the 16 cells at `cells` (32 bytes).
inline __m128i CharsOf16Cells(const std::uint8_t* cells) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 16));
  return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
}
#endif

// Copies the characters of the n cells at `cells` (2n bytes) to `chars`
// (n bytes).
inline void GatherChars(const std::uint8_t* cells, std::size_t n, std::uint8_t* chars) {
#if defined(__SSE2__)
  if (n >= 16) {
    for (std::size_t k = 0; k + 16 < n; k += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + k), CharsOf16Cells(cells + 2 * k));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + n - 16), CharsOf16Cells(cells + 2 * (n - 16)));
    return;
  }
#endif
  for (std::size_t k = 0; k < n; ++k) chars[k] = cells[2 * k];
}

// GatherChars, telling in the same pass whether each of the n cells has the
// attribute `attr`.
inline bool GatherCharsOfOneAttr(const std::uint8_t* cells, std::size_t n, std::uint8_t attr, std::uint8_t* chars) {
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i want = _mm_set1_epi16(static_cast<short>(attr << 8));
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
    __m128i differ = _mm_setzero_si128();
    const auto gather16 = [&](std::size_t k) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2 * k + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(chars + k),
                       _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
      // The attribute bytes are the high ones of each cell's 16 bits.
      differ = _mm_or_si128(differ, _mm_xor_si128(_mm_and_si128(a, high), want));
      differ = _mm_or_si128(differ, _mm_xor_si128(_mm_and_si128(b, high), want));
    };
    for (std::size_t k = 0; k + 16 < n; k += 16) gather16(k);
    gather16(n - 16);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF;
  }
#endif
  bool one = true;
  for (std::size_t k = 0; k < n; ++k) {
    chars[k] = cells[2 * k];
    one &= cells[2 * k + 1] == attr;
  }
  return one;
}

// True when each of the n cells at `cells` (2n bytes) has the attribute
// `attr`.
inline bool AllAttrsAre(const std::uint8_t* cells, std::size_t n, std::uint8_t attr) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(static_cast<char>(attr));
  for (; k + 8 <= n; k += 8) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + 2 * k));
    // The attribute bytes are the odd ones.
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(c, a)) & 0xAAAA) != 0xAAAA) return false;
  }
#endif
  for (; k < n; ++k) {
    if (cells[2 * k + 1] != attr) return false;
  }
  return true;
}

}  // namespace bureau::editor

#endif  // BUREAU_EDITOR_CELL_RUNS_H_
