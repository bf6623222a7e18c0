// SHA-1's compression function for x86 processors without the SHA
// extensions: the steps stay on the general registers, and the message
// schedule is made four words at a time in SSE2 registers, with the step
// constant added, sixteen steps ahead of its use. The vector unit does the
// schedule beside the steps instead of the same ALUs doing both, which
// leaves the steps' own operations alone on them.
#include "hashes/sha1.h"

#if defined(__x86_64__) || defined(__SSE2__)
#include <emmintrin.h>

#include <bit>
#include <utility>

namespace ocelot::sha1 {
namespace {

constexpr uint32_t kConst[4] = {0x5A827999u, 0x6ED9EBA1u, 0x8F1BBCDCu, 0xCA62C1D6u};

inline __m128i rotl1(__m128i x) { return _mm_or_si128(_mm_slli_epi32(x, 1), _mm_srli_epi32(x, 31)); }

// Four big-endian words of the block, word i in lane i.
inline __m128i load_words(const uint8_t* p) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    x = _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));   // bytes within each half
    x = _mm_shufflelo_epi16(x, 0xB1);                                // halves within each word
    return _mm_shufflehi_epi16(x, 0xB1);
}

struct Schedule {
    __m128i m[4];                  // the last sixteen words, group G in m[G % 4]
    alignas(16) uint32_t wk[80];   // each step's word plus its constant
    // The steps read wk through this, which the compiler cannot see is wk:
    // otherwise it takes each word out of the vector register with shuffles
    // and moves, more operations on the steps' ALUs than a load from memory.
    const uint32_t* step_words;
};

// Apart from the schedule, so that they stay in registers.
struct Words {
    uint32_t a, b, c, d, e;
};

// Group G (words 4G .. 4G+3) of the schedule, W[t] = rotl(W[t-3] ^ W[t-8] ^
// W[t-14] ^ W[t-16], 1). The last lane's W[t-3] is this group's first word,
// so it is left out and put in afterwards: rotl(x ^ w, 1) = rotl(x, 1) ^ rotl(w, 1).
template <int G>
inline void schedule(Schedule& s, const uint8_t* p) {
    __m128i& w = s.m[G % 4];
    if constexpr (G < 4) {
        w = load_words(p + 16 * G);
    } else {
        const __m128i minus16 = w, minus12 = s.m[(G + 1) % 4], minus8 = s.m[(G + 2) % 4], minus4 = s.m[(G + 3) % 4];
        const __m128i minus14 = _mm_castpd_si128(
            _mm_shuffle_pd(_mm_castsi128_pd(minus16), _mm_castsi128_pd(minus12), 1));
        const __m128i minus3 = _mm_srli_si128(minus4, 4);   // the last lane's is still to come
        __m128i t = rotl1(_mm_xor_si128(_mm_xor_si128(minus16, minus14), _mm_xor_si128(minus8, minus3)));
        t = _mm_xor_si128(t, rotl1(_mm_slli_si128(t, 12)));
        w = t;
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(s.wk + 4 * G),
                    _mm_add_epi32(w, _mm_set1_epi32(static_cast<int>(kConst[G / 5]))));
}

template <int I>
inline uint32_t mix(uint32_t b, uint32_t c, uint32_t d, uint32_t e_plus) {
    if constexpr (I < 20) return e_plus + (d ^ (b & (c ^ d)));
    else if constexpr (I < 40 || I >= 60) return e_plus + (b ^ c ^ d);
    else return (e_plus + (c & d)) + (b & (c ^ d));
}

template <int I>
inline void step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e, Schedule& w, const uint8_t* p) {
    if constexpr (I % 4 == 0 && I + 16 < 80) schedule<(I + 16) / 4>(w, p);
    e = mix<I>(b, c, d, e + w.step_words[I]) + std::rotl(a, 5);
    b = std::rotl(b, 30);
}

template <int I>
inline void five(Words& s, Schedule& w, const uint8_t* p) {
    step<I>(s.a, s.b, s.c, s.d, s.e, w, p);
    step<I + 1>(s.e, s.a, s.b, s.c, s.d, w, p);
    step<I + 2>(s.d, s.e, s.a, s.b, s.c, w, p);
    step<I + 3>(s.c, s.d, s.e, s.a, s.b, w, p);
    step<I + 4>(s.b, s.c, s.d, s.e, s.a, w, p);
}

template <size_t... G>
inline void all_steps(Words& s, Schedule& w, const uint8_t* p, std::index_sequence<G...>) {
    (five<static_cast<int>(5 * G)>(s, w, p), ...);
}

}  // namespace

void compress_sse2(uint32_t h[5], const uint8_t* p, size_t blocks) {
    uint32_t h0 = h[0], h1 = h[1], h2 = h[2], h3 = h[3], h4 = h[4];
    Schedule w;
    w.step_words = w.wk;
    asm("" : "+r"(w.step_words));
    for (; blocks != 0; --blocks, p += kBlock) {
        Words s{h0, h1, h2, h3, h4};
        schedule<0>(w, p);
        schedule<1>(w, p);
        schedule<2>(w, p);
        schedule<3>(w, p);
        all_steps(s, w, p, std::make_index_sequence<16>{});
        h0 += s.a;
        h1 += s.b;
        h2 += s.c;
        h3 += s.d;
        h4 += s.e;
    }
    h[0] = h0;
    h[1] = h1;
    h[2] = h2;
    h[3] = h3;
    h[4] = h4;
}

}  // namespace ocelot::sha1

#else

namespace ocelot::sha1 {

// Never chosen without SSE2; the portable form stands in.
void compress_sse2(uint32_t h[5], const uint8_t* p, size_t blocks) { compress_portable(h, p, blocks); }

}  // namespace ocelot::sha1

#endif
