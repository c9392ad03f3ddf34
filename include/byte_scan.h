// Scanning text several bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

// TREL_PORTABLE_SCAN builds the byte-at-a-time forms on any processor, so
// that they are tested where SSE2 is at hand.
#if defined(__SSE2__) && !defined(TREL_PORTABLE_SCAN)
#define TREL_SSE2_SCAN 1
#include <emmintrin.h>
#endif

// The bytes of a block that block_hits looks at, and of a window that
// window_hits looks at.
inline constexpr std::size_t block_bytes = 16;
inline constexpr std::size_t window_bytes = 64;

// Bit i set where byte p[i] of the block at p is one of `wanted`. All of
// the block must be readable.
template <char... wanted>
inline std::uint32_t block_hits(const char* p)
{
#if defined(TREL_SSE2_SCAN)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_setzero_si128();
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(wanted)))), ...);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(hit));
#else
    std::uint32_t hits = 0;
    for (std::size_t i = 0; i < block_bytes; ++i)
        hits |= static_cast<std::uint32_t>(((p[i] == wanted) || ...)) << i;
    return hits;
#endif
}

// As block_hits, for the window of 64 bytes at p.
template <char... wanted>
inline std::uint64_t window_hits(const char* p)
{
    std::uint64_t hits = 0;
    for (std::size_t b = 0; b < window_bytes; b += block_bytes)
        hits |= std::uint64_t(block_hits<wanted...>(p + b)) << b;
    return hits;
}
