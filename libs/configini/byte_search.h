#pragma once
// Finding the first of a few bytes in a text, for the readers of config.ini's lines.

#include <bit>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARROWIND_BYTE_SEARCH_SSE2 1
#else
#define TARROWIND_BYTE_SEARCH_SSE2 0
#endif

namespace configini {

// The first byte of [at, end) that is one of `kBytes`, or `end`. Sixteen bytes at a time where
// the processor has SSE2 (every x86-64 one does): a line of "name = value" is two or three such
// blocks, so finding its delimiter and its end costs about what testing a few single bytes does,
// and less than a call to memchr. Bytes short of a whole block are tested one at a time.
template <char... kBytes>
inline const char* FindFirstOf(const char* at, const char* end) {
#if TARROWIND_BYTE_SEARCH_SSE2
    while (end - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i found = _mm_setzero_si128();  // 0xFF in each byte that is one of kBytes
        ((found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(kBytes)))), ...);
        if (const int bits = _mm_movemask_epi8(found)) {
            return at + std::countr_zero(static_cast<unsigned>(bits));
        }
        at += 16;
    }
#endif
    while (at != end && ((*at != kBytes) && ...)) {
        ++at;
    }
    return at;
}

}  // namespace configini
