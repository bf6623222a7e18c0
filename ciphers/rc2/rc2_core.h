// RC2 (RFC 2268): 64-bit block of four little-endian 16-bit words, 64 key
// words expanded from 1 to 128 key bytes with an effective key length in
// bits (the module always uses 1024).
//
// encrypt_block and decrypt_block are inline, for the one-block-at-a-time
// chained modes; the *_blocks functions run several blocks side by side.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ciphers/util/feistel_util.h"

namespace ocelot::rc2 {

constexpr size_t kMaxKeyBytes = 128;
constexpr int kMaxEffectiveBits = 1024;

struct Schedule {
    uint16_t k[64];
};

// length from 1; bytes past the 128th are not used. effective_bits outside
// 1..1024 means 1024.
void set_key(Schedule& ks, const uint8_t* key, size_t length, int effective_bits = kMaxEffectiveBits);

namespace detail {

OCELOT_ALWAYS_INLINE uint16_t rol16(uint16_t x, int n) {
    return static_cast<uint16_t>((x << n) | (x >> (16 - n)));
}
OCELOT_ALWAYS_INLINE uint16_t ror16(uint16_t x, int n) {
    return static_cast<uint16_t>((x >> n) | (x << (16 - n)));
}

// Section 3.1, "Mix up R[i]" on L blocks, with key word K[j]. The composite
// word takes R[i-2] where R[i-1] has a one and R[i-3] where it has a zero.
template <int I, size_t L>
OCELOT_ALWAYS_INLINE void mix(uint16_t (&r)[4][L], uint16_t kj) {
    constexpr int kShift[4] = {1, 2, 3, 5};
    OCELOT_UNROLL_ALL
    for (size_t b = 0; b < L; ++b) {
        const uint16_t p1 = r[(I + 3) % 4][b], p2 = r[(I + 2) % 4][b], p3 = r[(I + 1) % 4][b];
        const uint16_t sum = static_cast<uint16_t>(r[I][b] + kj + (p1 & p2) + (~p1 & p3));
        r[I][b] = rol16(sum, kShift[I]);
    }
}

template <int I, size_t L>
OCELOT_ALWAYS_INLINE void rmix(uint16_t (&r)[4][L], uint16_t kj) {
    constexpr int kShift[4] = {1, 2, 3, 5};
    OCELOT_UNROLL_ALL
    for (size_t b = 0; b < L; ++b) {
        const uint16_t p1 = r[(I + 3) % 4][b], p2 = r[(I + 2) % 4][b], p3 = r[(I + 1) % 4][b];
        r[I][b] = static_cast<uint16_t>(ror16(r[I][b], kShift[I]) - kj - (p1 & p2) - (~p1 & p3));
    }
}

// Section 3.3, "Mash R[i]": a key word picked by the low six bits of R[i-1].
template <int I, size_t L>
OCELOT_ALWAYS_INLINE void mash(const Schedule& ks, uint16_t (&r)[4][L]) {
    OCELOT_UNROLL_ALL
    for (size_t b = 0; b < L; ++b) r[I][b] = static_cast<uint16_t>(r[I][b] + ks.k[r[(I + 3) % 4][b] & 63]);
}

template <int I, size_t L>
OCELOT_ALWAYS_INLINE void rmash(const Schedule& ks, uint16_t (&r)[4][L]) {
    OCELOT_UNROLL_ALL
    for (size_t b = 0; b < L; ++b) r[I][b] = static_cast<uint16_t>(r[I][b] - ks.k[r[(I + 3) % 4][b] & 63]);
}

template <size_t L>
OCELOT_ALWAYS_INLINE void mixing_round(const Schedule& ks, uint16_t (&r)[4][L], int j) {
    mix<0>(r, ks.k[j]);
    mix<1>(r, ks.k[j + 1]);
    mix<2>(r, ks.k[j + 2]);
    mix<3>(r, ks.k[j + 3]);
}

template <size_t L>
OCELOT_ALWAYS_INLINE void rmixing_round(const Schedule& ks, uint16_t (&r)[4][L], int j) {
    rmix<3>(r, ks.k[j + 3]);
    rmix<2>(r, ks.k[j + 2]);
    rmix<1>(r, ks.k[j + 1]);
    rmix<0>(r, ks.k[j]);
}

template <size_t L>
OCELOT_ALWAYS_INLINE void mashing_round(const Schedule& ks, uint16_t (&r)[4][L]) {
    mash<0>(ks, r);
    mash<1>(ks, r);
    mash<2>(ks, r);
    mash<3>(ks, r);
}

template <size_t L>
OCELOT_ALWAYS_INLINE void rmashing_round(const Schedule& ks, uint16_t (&r)[4][L]) {
    rmash<3>(ks, r);
    rmash<2>(ks, r);
    rmash<1>(ks, r);
    rmash<0>(ks, r);
}

}  // namespace detail

// L independent blocks as words, in place: r[w][b] is word w (0..3, little-
// endian in the block) of block b. Section 3.5: five mixing rounds, a
// mashing round, six mixing rounds, a mashing round, five mixing rounds.
template <size_t L>
OCELOT_ALWAYS_INLINE void encrypt_words(const Schedule& ks, uint16_t (&r)[4][L]) {
    OCELOT_UNROLL_ALL
    for (int j = 0; j < 20; j += 4) detail::mixing_round(ks, r, j);
    detail::mashing_round(ks, r);
    OCELOT_UNROLL_ALL
    for (int j = 20; j < 44; j += 4) detail::mixing_round(ks, r, j);
    detail::mashing_round(ks, r);
    OCELOT_UNROLL_ALL
    for (int j = 44; j < 64; j += 4) detail::mixing_round(ks, r, j);
}

// Section 4.5, the same steps undone in reverse order.
template <size_t L>
OCELOT_ALWAYS_INLINE void decrypt_words(const Schedule& ks, uint16_t (&r)[4][L]) {
    OCELOT_UNROLL_ALL
    for (int j = 60; j >= 44; j -= 4) detail::rmixing_round(ks, r, j);
    detail::rmashing_round(ks, r);
    OCELOT_UNROLL_ALL
    for (int j = 40; j >= 20; j -= 4) detail::rmixing_round(ks, r, j);
    detail::rmashing_round(ks, r);
    OCELOT_UNROLL_ALL
    for (int j = 16; j >= 0; j -= 4) detail::rmixing_round(ks, r, j);
}

template <size_t L, bool Encrypt>
OCELOT_ALWAYS_INLINE void crypt_group(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    uint16_t r[4][L];
    OCELOT_UNROLL_ALL
    for (size_t b = 0; b < L; ++b)
        for (int w = 0; w < 4; ++w) r[w][b] = feistel::load_le16(in + 8 * b + 2 * w);
    if constexpr (Encrypt) encrypt_words(ks, r); else decrypt_words(ks, r);
    OCELOT_UNROLL_ALL
    for (size_t b = 0; b < L; ++b)
        for (int w = 0; w < 4; ++w) feistel::store_le16(out + 8 * b + 2 * w, r[w][b]);
}

OCELOT_ALWAYS_INLINE void encrypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    crypt_group<1, true>(ks, in, out);
}

OCELOT_ALWAYS_INLINE void decrypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    crypt_group<1, false>(ks, in, out);
}

// Blocks side by side in the bulk functions. RC2 is all 16-bit arithmetic
// but for the eight key-word picks of its mashing rounds, so the block's
// four words across many blocks make four vectors. On x86-64 the portable
// form is SSE2 (part of every x86-64), eight blocks to a 128-bit register and
// two such groups at a time; where the processor has AVX2, sixteen to a
// 256-bit register and up to three groups, the picks made by byte shuffles
// of the key words. Both are written out in rc2_core.cpp. Elsewhere the
// plain code runs eight at a time.
constexpr size_t kPortableLanes = 8;
constexpr size_t kAvx2Lanes = 48;
// The group size a mode hands over: four passes of the AVX2 form's three
// groups (or twenty-four of the SSE2 form's pairs), so that the tables each
// call sets up are shared by enough blocks; what is left after such groups
// goes in groups of one AVX2 group.
constexpr size_t kLanes = 4 * kAvx2Lanes;
constexpr size_t kTailLanes = 16;

// Any number of blocks; in == out allowed, other overlaps not.
void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);

}  // namespace ocelot::rc2
