// RC2 from RFC 2268: the key expansion of section 2, and the bulk functions,
// chosen at run time between an SSE2 form and an AVX2 one.
#include "ciphers/rc2/rc2_core.h"

#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "ciphers/util/avx2_region.h"
#include "ciphers/util/cpu_features.h"
#include "ciphers/util/feistel_tables.h"

namespace ocelot::rc2 {

void set_key(Schedule& ks, const uint8_t* key, size_t length, int effective_bits) {
    if (length > kMaxKeyBytes) length = kMaxKeyBytes;
    if (effective_bits <= 0 || effective_bits > kMaxEffectiveBits) effective_bits = kMaxEffectiveBits;
    const uint8_t* pi = tables::kRc2PiTable;

    uint8_t l[128];
    for (size_t i = 0; i < length; ++i) l[i] = key[i];
    for (size_t i = length; i < 128; ++i) l[i] = pi[static_cast<uint8_t>(l[i - 1] + l[i - length])];

    // Only the last T8 bytes carry the effective key, and TM trims the first
    // of them to the effective bit count.
    const size_t t8 = static_cast<size_t>(effective_bits + 7) / 8;
    const unsigned tm = 0xFFu >> (8 * t8 - static_cast<size_t>(effective_bits));
    l[128 - t8] = pi[l[128 - t8] & tm];
    for (size_t i = 128 - t8; i-- > 0;) l[i] = pi[l[i + 1] ^ l[i + t8]];

    for (int i = 0; i < 64; ++i) ks.k[i] = static_cast<uint16_t>(l[2 * i] | (l[2 * i + 1] << 8));
}

namespace {

using Bulk = void (*)(const Schedule&, const uint8_t*, uint8_t*, size_t);

#if defined(__SSE2__)
// SSE2, part of every x86-64: word w of eight blocks in one 128-bit
// register, G such groups side by side so that the mashing rounds' lookups
// of one group overlap the arithmetic of the other. Written out rather than
// left to the compiler's vectoriser, whose result for the plain code
// changes with the optimisation level (at -O3 it ran at half the speed).
struct Words8 {
    __m128i w[4];
};

OCELOT_ALWAYS_INLINE __m128i load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
OCELOT_ALWAYS_INLINE void store128(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Eight consecutive blocks (four words each) to four registers of eight
// words, lane b holding block b, and back.
OCELOT_ALWAYS_INLINE Words8 gather8(const uint8_t* p) {
    const __m128i x0 = load128(p), x1 = load128(p + 16), x2 = load128(p + 32), x3 = load128(p + 48);
    const __m128i t0 = _mm_unpacklo_epi16(x0, x1), t1 = _mm_unpackhi_epi16(x0, x1);
    const __m128i t2 = _mm_unpacklo_epi16(x2, x3), t3 = _mm_unpackhi_epi16(x2, x3);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1), u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3), u3 = _mm_unpackhi_epi16(t2, t3);
    return {{_mm_unpacklo_epi64(u0, u2), _mm_unpackhi_epi64(u0, u2), _mm_unpacklo_epi64(u1, u3),
             _mm_unpackhi_epi64(u1, u3)}};
}

OCELOT_ALWAYS_INLINE void scatter8(uint8_t* p, const Words8& v) {
    const __m128i y0 = _mm_unpacklo_epi16(v.w[0], v.w[1]), y1 = _mm_unpacklo_epi16(v.w[2], v.w[3]);
    const __m128i y2 = _mm_unpackhi_epi16(v.w[0], v.w[1]), y3 = _mm_unpackhi_epi16(v.w[2], v.w[3]);
    store128(p, _mm_unpacklo_epi32(y0, y1));
    store128(p + 16, _mm_unpackhi_epi32(y0, y1));
    store128(p + 32, _mm_unpacklo_epi32(y2, y3));
    store128(p + 48, _mm_unpackhi_epi32(y2, y3));
}

template <int S>
OCELOT_ALWAYS_INLINE __m128i rol(__m128i x) {
    return _mm_or_si128(_mm_slli_epi16(x, S), _mm_srli_epi16(x, 16 - S));
}
template <int S>
OCELOT_ALWAYS_INLINE __m128i ror(__m128i x) {
    return _mm_or_si128(_mm_srli_epi16(x, S), _mm_slli_epi16(x, 16 - S));
}

constexpr int kShift[4] = {1, 2, 3, 5};

// The composite word of section 3.1: R[i-2] where R[i-1] is one, R[i-3]
// where it is zero.
template <int I>
OCELOT_ALWAYS_INLINE __m128i composite(const Words8& v) {
    const __m128i p1 = v.w[(I + 3) % 4];
    return _mm_add_epi16(_mm_and_si128(p1, v.w[(I + 2) % 4]), _mm_andnot_si128(p1, v.w[(I + 1) % 4]));
}

// K[R[i-1] & 63] for each lane: SSE2 has no gather, so the eight indices
// come out one by one and the key words go back in.
template <int I, size_t... Lane>
OCELOT_ALWAYS_INLINE __m128i picked(const Schedule& ks, const Words8& v, std::index_sequence<Lane...>) {
    const __m128i index = _mm_and_si128(v.w[(I + 3) % 4], _mm_set1_epi16(63));
    __m128i k = _mm_setzero_si128();
    ((k = _mm_insert_epi16(k, ks.k[_mm_extract_epi16(index, Lane)], Lane)), ...);
    return k;
}

template <size_t G, bool Encrypt>
OCELOT_ALWAYS_INLINE void sse2_group(const Schedule& ks, const __m128i (&kb)[64], const uint8_t* in, uint8_t* out) {
    Words8 v[G];
    OCELOT_UNROLL_ALL
    for (size_t g = 0; g < G; ++g) v[g] = gather8(in + 64 * g);

    auto mix = [&]<int I>(int j) {
        OCELOT_UNROLL_ALL
        for (size_t g = 0; g < G; ++g) {
            const __m128i t = _mm_add_epi16(_mm_add_epi16(v[g].w[I], kb[j]), composite<I>(v[g]));
            v[g].w[I] = rol<kShift[I]>(t);
        }
    };
    auto rmix = [&]<int I>(int j) {
        OCELOT_UNROLL_ALL
        for (size_t g = 0; g < G; ++g)
            v[g].w[I] = _mm_sub_epi16(_mm_sub_epi16(ror<kShift[I]>(v[g].w[I]), kb[j]), composite<I>(v[g]));
    };
    auto mash = [&]<int I>() {
        OCELOT_UNROLL_ALL
        for (size_t g = 0; g < G; ++g) {
            const __m128i k = picked<I>(ks, v[g], std::make_index_sequence<8>{});
            v[g].w[I] = Encrypt ? _mm_add_epi16(v[g].w[I], k) : _mm_sub_epi16(v[g].w[I], k);
        }
    };
    auto mixing_round = [&](int j) {
        mix.template operator()<0>(j);
        mix.template operator()<1>(j + 1);
        mix.template operator()<2>(j + 2);
        mix.template operator()<3>(j + 3);
    };
    auto rmixing_round = [&](int j) {
        rmix.template operator()<3>(j + 3);
        rmix.template operator()<2>(j + 2);
        rmix.template operator()<1>(j + 1);
        rmix.template operator()<0>(j);
    };
    if constexpr (Encrypt) {
        // Section 3.5, as encrypt_words.
        OCELOT_UNROLL_ALL
        for (int j = 0; j < 20; j += 4) mixing_round(j);
        mash.template operator()<0>(); mash.template operator()<1>(); mash.template operator()<2>(); mash.template operator()<3>();
        OCELOT_UNROLL_ALL
        for (int j = 20; j < 44; j += 4) mixing_round(j);
        mash.template operator()<0>(); mash.template operator()<1>(); mash.template operator()<2>(); mash.template operator()<3>();
        OCELOT_UNROLL_ALL
        for (int j = 44; j < 64; j += 4) mixing_round(j);
    } else {
        // Section 4.5, as decrypt_words.
        OCELOT_UNROLL_ALL
        for (int j = 60; j >= 44; j -= 4) rmixing_round(j);
        mash.template operator()<3>(); mash.template operator()<2>(); mash.template operator()<1>(); mash.template operator()<0>();
        OCELOT_UNROLL_ALL
        for (int j = 40; j >= 20; j -= 4) rmixing_round(j);
        mash.template operator()<3>(); mash.template operator()<2>(); mash.template operator()<1>(); mash.template operator()<0>();
        OCELOT_UNROLL_ALL
        for (int j = 16; j >= 0; j -= 4) rmixing_round(j);
    }

    OCELOT_UNROLL_ALL
    for (size_t g = 0; g < G; ++g) scatter8(out + 64 * g, v[g]);
}

// The whole groups of eight, and how many blocks they were. Apart from
// portable_blocks, as the AVX2 form's groups() is, so that a call of a block
// or two does not set up the key words' table in its frame for nothing.
template <bool Encrypt>
[[gnu::noinline]] size_t sse2_groups(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    // The key words, each across a register, once per call.
    __m128i kb[64];
    for (int j = 0; j < 64; ++j) kb[j] = _mm_set1_epi16(static_cast<short>(ks.k[j]));
    const size_t done = blocks - blocks % 8;
    for (; blocks >= 16; blocks -= 16, in += 128, out += 128) sse2_group<2, Encrypt>(ks, kb, in, out);
    for (; blocks >= 8; blocks -= 8, in += 64, out += 64) sse2_group<1, Encrypt>(ks, kb, in, out);
    return done;
}

template <bool Encrypt>
void portable_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    if (blocks >= 8) {
        const size_t done = sse2_groups<Encrypt>(ks, in, out, blocks);
        in += 8 * done, out += 8 * done, blocks -= done;
    }
    for (; blocks > 0; --blocks, in += 8, out += 8) crypt_group<1, Encrypt>(ks, in, out);
}
#else
template <bool Encrypt>
void portable_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    feistel::run_groups<kPortableLanes>(in, out, blocks, [&ks]<size_t L>(const uint8_t* i, uint8_t* o) {
        crypt_group<L, Encrypt>(ks, i, o);
    });
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
// Compiled for AVX2 and reached only when the processor has it: word w of
// sixteen blocks in one 256-bit register, and up to three such groups side
// by side. Within a group each word's step needs the word just made, a chain
// of five dependent operations, so one group leaves most of the vector units
// idle; three fill them, and a fourth's registers no longer fit.
OCELOT_BEGIN_AVX2
namespace avx2 {

struct Words16 {
    __m256i w[4];
};

[[gnu::always_inline]] inline __m256i load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::always_inline]] inline void store256(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Sixteen consecutive blocks to four registers of sixteen words. The
// unpacks work within each 128-bit half, so the lanes hold the blocks in the
// order 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15, which the cipher does not
// care about and scatter16 undoes.
[[gnu::always_inline]] inline Words16 gather16(const uint8_t* p) {
    const __m256i x0 = load256(p), x1 = load256(p + 32), x2 = load256(p + 64), x3 = load256(p + 96);
    const __m256i t0 = _mm256_unpacklo_epi16(x0, x1), t1 = _mm256_unpackhi_epi16(x0, x1);
    const __m256i t2 = _mm256_unpacklo_epi16(x2, x3), t3 = _mm256_unpackhi_epi16(x2, x3);
    const __m256i u0 = _mm256_unpacklo_epi16(t0, t1), u1 = _mm256_unpackhi_epi16(t0, t1);
    const __m256i u2 = _mm256_unpacklo_epi16(t2, t3), u3 = _mm256_unpackhi_epi16(t2, t3);
    return {{_mm256_unpacklo_epi64(u0, u2), _mm256_unpackhi_epi64(u0, u2), _mm256_unpacklo_epi64(u1, u3),
             _mm256_unpackhi_epi64(u1, u3)}};
}

[[gnu::always_inline]] inline void scatter16(uint8_t* p, const Words16& v) {
    const __m256i y0 = _mm256_unpacklo_epi16(v.w[0], v.w[1]), y1 = _mm256_unpacklo_epi16(v.w[2], v.w[3]);
    const __m256i y2 = _mm256_unpackhi_epi16(v.w[0], v.w[1]), y3 = _mm256_unpackhi_epi16(v.w[2], v.w[3]);
    store256(p, _mm256_unpacklo_epi32(y0, y1));
    store256(p + 32, _mm256_unpackhi_epi32(y0, y1));
    store256(p + 64, _mm256_unpacklo_epi32(y2, y3));
    store256(p + 96, _mm256_unpackhi_epi32(y2, y3));
}

template <int S>
[[gnu::always_inline]] inline __m256i rol(__m256i x) {
    return _mm256_or_si256(_mm256_slli_epi16(x, S), _mm256_srli_epi16(x, 16 - S));
}
template <int S>
[[gnu::always_inline]] inline __m256i ror(__m256i x) {
    return _mm256_or_si256(_mm256_srli_epi16(x, S), _mm256_slli_epi16(x, 16 - S));
}

// The composite word of section 3.1. Its two terms have no bit in common, so
// their sum is a bitwise select: R[i-2] where R[i-1] is one, else R[i-3].
template <int I>
[[gnu::always_inline]] inline __m256i composite(const Words16& v) {
    const __m256i p1 = v.w[(I + 3) % 4], p2 = v.w[(I + 2) % 4], p3 = v.w[(I + 1) % 4];
    return _mm256_xor_si256(p3, _mm256_and_si256(_mm256_xor_si256(p2, p3), p1));
}

// The key words as the lookup of the mashing rounds reads them: its 128
// bytes in eight 16-byte tables, each in both halves of a register.
struct KeyTables {
    __m256i word[64];   // K[j] in every lane, for the mixing rounds
    __m256i bytes[8];   // the schedule's bytes 16t..16t+15, for the mashing rounds
};

[[gnu::always_inline]] inline void make_tables(const Schedule& ks, KeyTables& t) {
    for (int j = 0; j < 64; ++j) t.word[j] = _mm256_set1_epi16(static_cast<short>(ks.k[j]));
    // On x86 the key words' bytes, little-endian, are the tables' bytes.
    for (int i = 0; i < 8; ++i)
        t.bytes[i] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ks.k + 8 * i)));
}

// K[x & 63] in each 16-bit lane: the low byte of entry e is byte 2e of the
// schedule and its high byte byte 2e + 1, so each lane asks for those two
// byte indices; a shuffle reads the low four bits of an index within one
// table, and bits 4, 5 and 6, moved to each byte's top bit, choose among the
// eight tables' answers.
[[gnu::always_inline]] inline __m256i picked(const KeyTables& t, __m256i x) {
    const __m256i lo = _mm256_and_si256(_mm256_slli_epi16(x, 1), _mm256_set1_epi16(0x7E));
    const __m256i index = _mm256_or_si256(_mm256_or_si256(lo, _mm256_slli_epi16(lo, 8)), _mm256_set1_epi16(0x0100));
    const __m256i bit4 = _mm256_slli_epi16(index, 3), bit5 = _mm256_slli_epi16(index, 2), bit6 = _mm256_slli_epi16(index, 1);
    __m256i r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = _mm256_blendv_epi8(_mm256_shuffle_epi8(t.bytes[2 * i], index),
                                  _mm256_shuffle_epi8(t.bytes[2 * i + 1], index), bit4);
    const __m256i r03 = _mm256_blendv_epi8(r[0], r[1], bit5), r47 = _mm256_blendv_epi8(r[2], r[3], bit5);
    return _mm256_blendv_epi8(r03, r47, bit6);
}

template <size_t G, bool Encrypt>
[[gnu::always_inline]] inline void crypt_groups(const KeyTables& t, const uint8_t* in, uint8_t* out) {
    Words16 v[G];
    OCELOT_UNROLL_ALL
    for (size_t g = 0; g < G; ++g) v[g] = gather16(in + 128 * g);

    auto mix = [&]<int I>(int j) {
        OCELOT_UNROLL_ALL
        for (size_t g = 0; g < G; ++g) {
            const __m256i s = _mm256_add_epi16(_mm256_add_epi16(v[g].w[I], t.word[j]), composite<I>(v[g]));
            v[g].w[I] = rol<kShift[I]>(s);
        }
    };
    auto rmix = [&]<int I>(int j) {
        OCELOT_UNROLL_ALL
        for (size_t g = 0; g < G; ++g)
            v[g].w[I] = _mm256_sub_epi16(_mm256_sub_epi16(ror<kShift[I]>(v[g].w[I]), t.word[j]), composite<I>(v[g]));
    };
    auto mash = [&]<int I>() {
        OCELOT_UNROLL_ALL
        for (size_t g = 0; g < G; ++g) {
            const __m256i k = picked(t, v[g].w[(I + 3) % 4]);
            v[g].w[I] = Encrypt ? _mm256_add_epi16(v[g].w[I], k) : _mm256_sub_epi16(v[g].w[I], k);
        }
    };
    auto mixing_round = [&](int j) {
        mix.template operator()<0>(j);
        mix.template operator()<1>(j + 1);
        mix.template operator()<2>(j + 2);
        mix.template operator()<3>(j + 3);
    };
    auto rmixing_round = [&](int j) {
        rmix.template operator()<3>(j + 3);
        rmix.template operator()<2>(j + 2);
        rmix.template operator()<1>(j + 1);
        rmix.template operator()<0>(j);
    };
    if constexpr (Encrypt) {
        OCELOT_UNROLL_ALL
        for (int j = 0; j < 20; j += 4) mixing_round(j);
        mash.template operator()<0>(); mash.template operator()<1>(); mash.template operator()<2>(); mash.template operator()<3>();
        OCELOT_UNROLL_ALL
        for (int j = 20; j < 44; j += 4) mixing_round(j);
        mash.template operator()<0>(); mash.template operator()<1>(); mash.template operator()<2>(); mash.template operator()<3>();
        OCELOT_UNROLL_ALL
        for (int j = 44; j < 64; j += 4) mixing_round(j);
    } else {
        OCELOT_UNROLL_ALL
        for (int j = 60; j >= 44; j -= 4) rmixing_round(j);
        mash.template operator()<3>(); mash.template operator()<2>(); mash.template operator()<1>(); mash.template operator()<0>();
        OCELOT_UNROLL_ALL
        for (int j = 40; j >= 20; j -= 4) rmixing_round(j);
        mash.template operator()<3>(); mash.template operator()<2>(); mash.template operator()<1>(); mash.template operator()<0>();
        OCELOT_UNROLL_ALL
        for (int j = 16; j >= 0; j -= 4) rmixing_round(j);
    }

    OCELOT_UNROLL_ALL
    for (size_t g = 0; g < G; ++g) scatter16(out + 128 * g, v[g]);
}

// Whole groups of sixteen here, three at a time while there are enough, and
// the tail after them. Apart from blocks() below, so that a call of a block
// or two does not set up this one's frame, with its tables, for nothing.
template <bool Encrypt>
[[gnu::noinline]] void groups(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t n) {
    KeyTables t;
    make_tables(ks, t);
    // The tables are read where the rounds use them. Seen as the same in
    // every pass of a loop, their loads would be hoisted out of it, and the
    // copies that no longer fit in registers spilled to a second table,
    // rewritten on every call.
    const KeyTables* tables = &t;
    for (; n >= 48; n -= 48, in += 384, out += 384) {
        asm("" : "+r"(tables));
        crypt_groups<3, Encrypt>(*tables, in, out);
    }
    for (; n >= 32; n -= 32, in += 256, out += 256) {
        asm("" : "+r"(tables));
        crypt_groups<2, Encrypt>(*tables, in, out);
    }
    for (; n >= 16; n -= 16, in += 128, out += 128) {
        asm("" : "+r"(tables));
        crypt_groups<1, Encrypt>(*tables, in, out);
    }
    portable_blocks<Encrypt>(ks, in, out, n);
}

// Fewer than sixteen blocks go to the portable code.
template <bool Encrypt>
void blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t n) {
    if (n >= 16) groups<Encrypt>(ks, in, out, n);
    else portable_blocks<Encrypt>(ks, in, out, n);
}

}  // namespace avx2
OCELOT_END_AVX2

template <bool Encrypt>
Bulk choose() {
    return cpu::use_avx2() ? avx2::blocks<Encrypt> : portable_blocks<Encrypt>;
}
#else
template <bool Encrypt>
Bulk choose() {
    return portable_blocks<Encrypt>;
}
#endif

}  // namespace

void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    static const Bulk bulk = choose<true>();
    bulk(ks, in, out, blocks);
}

void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    static const Bulk bulk = choose<false>();
    bulk(ks, in, out, blocks);
}

}  // namespace ocelot::rc2
