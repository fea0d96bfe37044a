/*
 * Gives the loader two passes over raw document bytes. countTags tallies "<", "</" and "=" to
 * bound how many elements and attributes the document can hold. scanPiece walks from a start
 * position to the next "<" and remembers the last ">" seen before it. Each has an SSE2 path that
 * handles 16 bytes per step and a scalar loop that finishes the leftover bytes.
 */
#include "xml/xml_scan.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbo {

XmlCensus countTags(std::string_view bytes) {
  std::size_t lts = 0;
  std::size_t closings = 0;  // "<" directly followed by "/"
  std::size_t equals = 0;
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time: every match subtracts -1 from its byte counter, and the counters are
  // summed before they can wrap (255 rounds).
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i eq = _mm_set1_epi8('=');
  const __m128i zero = _mm_setzero_si128();
  // Sums all 16 byte counters: _mm_sad_epu8 against zero adds each 8-byte half into its own 64-bit
  // lane, and the two lanes are then added. Each half is at most 8 × 255 = 2040.
  auto total = [&](__m128i counts) {
    const __m128i sums = _mm_sad_epu8(counts, zero);
    return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  };
  // Each step also loads the 16 bytes starting at i + 1, so 17 bytes must remain. This lets a "<"
  // in a block's last byte still see its "/" in the next block.
  while (i + 17 <= n) {
    __m128i ltCounts = zero, closingCounts = zero, eqCounts = zero;
    for (int round = 0; round < 255 && i + 17 <= n; ++round, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i isLt = _mm_cmpeq_epi8(v, lt);
      ltCounts = _mm_sub_epi8(ltCounts, isLt);
      closingCounts = _mm_sub_epi8(closingCounts, _mm_and_si128(isLt, _mm_cmpeq_epi8(next, slash)));
      eqCounts = _mm_sub_epi8(eqCounts, _mm_cmpeq_epi8(v, eq));
    }
    lts += total(ltCounts);
    closings += total(closingCounts);
    equals += total(eqCounts);
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '<') {
      ++lts;
      if (i + 1 < n && p[i + 1] == '/') ++closings;
    }
    if (p[i] == '=') ++equals;
  }
  // Adds one for the piece before the first "<". For "<a><b/></a>", lts = 3 and closings = 1,
  // which gives 3.
  return XmlCensus{lts - closings + 1, equals};
}

PieceBounds scanPiece(std::string_view bytes, std::size_t from) {
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t lastGt = kNone;
  auto bounds = [&](std::size_t end) { return PieceBounds{end, lastGt == kNone ? end : lastGt}; };
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto ltMask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)));
    auto gtMask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, gt)));
    if (ltMask != 0) {
      const auto at = static_cast<unsigned>(__builtin_ctz(ltMask));
      // Keeps only the ">" bits below the first "<". For example, at = 5 gives the mask 0b11111.
      gtMask &= (1u << at) - 1;
      if (gtMask != 0) lastGt = i + 31 - static_cast<unsigned>(__builtin_clz(gtMask));
      return bounds(i + at);
    }
    // A block with no "<" moves lastGt to its highest ">". Later blocks overwrite it, so lastGt
    // stays the latest one.
    if (gtMask != 0) lastGt = i + 31 - static_cast<unsigned>(__builtin_clz(gtMask));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == '<') return bounds(i);
    if (p[i] == '>') lastGt = i;
  }
  return bounds(n);
}

}  // namespace nimbo
