#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qern::util::xml::detail {

// Tags and the texts between them are mostly a few dozen bytes long, where the fixed cost
// of a library call outweighs its speed, so the bytes are compared here, 16 at a time,
// where the processor has the instructions for that; elsewhere a single byte is left to
// memchr. No load reaches past `end`: the last bytes of a range, fewer than a block, are
// compared one by one.

#if defined(__SSE2__)
inline __m128i blockAt(const char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
inline unsigned maskOf(__m128i equal) {
    return static_cast<unsigned>(_mm_movemask_epi8(equal));
}
#endif

/// The first byte in [at, end) that is `a`, or `end`.
inline const char* findByte(const char* at, const char* end, char a) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(a);
    for (; end - at >= 16; at += 16) {
        const unsigned found = maskOf(_mm_cmpeq_epi8(blockAt(at), wanted));
        if (found != 0) return at + __builtin_ctz(found);
    }
    for (; at < end; ++at) {
        if (*at == a) return at;
    }
    return end;
#else
    const void* const found =
        std::memchr(at, static_cast<unsigned char>(a), static_cast<std::size_t>(end - at));
    return found == nullptr ? end : static_cast<const char*>(found);
#endif
}

/// The first byte in [at, end) that is one of `a`, `b` and `c`, or `end`.
inline const char* findAnyByte(const char* at, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
    const __m128i wantedA = _mm_set1_epi8(a);
    const __m128i wantedB = _mm_set1_epi8(b);
    const __m128i wantedC = _mm_set1_epi8(c);
    for (; end - at >= 16; at += 16) {
        const __m128i block = blockAt(at);
        const __m128i equal = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, wantedA), _mm_cmpeq_epi8(block, wantedB)),
            _mm_cmpeq_epi8(block, wantedC));
        const unsigned found = maskOf(equal);
        if (found != 0) return at + __builtin_ctz(found);
    }
#endif
    for (; at < end; ++at) {
        if (*at == a || *at == b || *at == c) return at;
    }
    return end;
}

}  // namespace qern::util::xml::detail
