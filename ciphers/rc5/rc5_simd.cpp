#include "ciphers/rc5/rc5_simd.h"

#include <cstring>

#include "ciphers/util/avx2_region.h"
#include "ciphers/util/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define OCELOT_RC5_SIMD 1
#include <immintrin.h>
#endif

namespace ocelot::rc5::simd {

#if OCELOT_RC5_SIMD

bool available() {
    static const bool yes = cpu::use_avx2();
    return yes;
}

OCELOT_BEGIN_AVX2
namespace {

using V = __m256i;
constexpr int kGroups = static_cast<int>(kBlocks / 8);

[[gnu::always_inline]] inline V rotl(V x, V n) {
    const V c = _mm256_and_si256(n, _mm256_set1_epi32(31));
    // A shift by 32 gives 0, so a count of 0 leaves x as it is.
    return _mm256_or_si256(_mm256_sllv_epi32(x, c), _mm256_srlv_epi32(x, _mm256_sub_epi32(_mm256_set1_epi32(32), c)));
}

[[gnu::always_inline]] inline V rotr(V x, V n) {
    const V c = _mm256_and_si256(n, _mm256_set1_epi32(31));
    return _mm256_or_si256(_mm256_srlv_epi32(x, c), _mm256_sllv_epi32(x, _mm256_sub_epi32(_mm256_set1_epi32(32), c)));
}

// Eight blocks (64 bytes) as their A words and their B words. The lanes come
// out in the order 0 1 4 5 | 2 3 6 7, which the cipher does not care about
// and store() undoes.
[[gnu::always_inline]] inline void load(const uint8_t* p, const uint8_t* p32, V& a, V& b) {
    const __m256 x0 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const V*>(p)));
    const __m256 x1 = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const V*>(p32)));
    a = _mm256_castps_si256(_mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)));
    b = _mm256_castps_si256(_mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)));
}

[[gnu::always_inline]] inline void load(const uint8_t* p, V& a, V& b) { load(p, p + 32, a, b); }

[[gnu::always_inline]] inline void store(uint8_t* p, V a, V b) {
    _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_unpacklo_epi32(a, b));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 32), _mm256_unpackhi_epi32(a, b));
}

// The same, each 32-byte half XORed with data's on the way out.
[[gnu::always_inline]] inline void store_xor(uint8_t* p, const uint8_t* data, V a, V b) {
    const V d0 = _mm256_loadu_si256(reinterpret_cast<const V*>(data));
    const V d1 = _mm256_loadu_si256(reinterpret_cast<const V*>(data + 32));
    _mm256_storeu_si256(reinterpret_cast<V*>(p), _mm256_xor_si256(_mm256_unpacklo_epi32(a, b), d0));
    _mm256_storeu_si256(reinterpret_cast<V*>(p + 32), _mm256_xor_si256(_mm256_unpackhi_epi32(a, b), d1));
}

// Every group's blocks through the cipher, in place.
template <int Rounds>
[[gnu::always_inline]] inline void encrypt_groups(const uint32_t* s, V (&a)[kGroups], V (&b)[kGroups]) {
    const V s0 = _mm256_set1_epi32(static_cast<int>(s[0])), s1 = _mm256_set1_epi32(static_cast<int>(s[1]));
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g) {
        a[g] = _mm256_add_epi32(a[g], s0);
        b[g] = _mm256_add_epi32(b[g], s1);
    }
#pragma GCC unroll 16
    for (int r = 1; r <= Rounds; ++r) {
        const V sa = _mm256_set1_epi32(static_cast<int>(s[2 * r]));
        const V sb = _mm256_set1_epi32(static_cast<int>(s[2 * r + 1]));
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) a[g] = _mm256_add_epi32(rotl(_mm256_xor_si256(a[g], b[g]), b[g]), sa);
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) b[g] = _mm256_add_epi32(rotl(_mm256_xor_si256(b[g], a[g]), a[g]), sb);
    }
}

template <int Rounds>
[[gnu::always_inline]] inline void decrypt_groups(const uint32_t* s, V (&a)[kGroups], V (&b)[kGroups]) {
#pragma GCC unroll 16
    for (int r = Rounds; r >= 1; --r) {
        const V sa = _mm256_set1_epi32(static_cast<int>(s[2 * r]));
        const V sb = _mm256_set1_epi32(static_cast<int>(s[2 * r + 1]));
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) b[g] = _mm256_xor_si256(rotr(_mm256_sub_epi32(b[g], sb), a[g]), a[g]);
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) a[g] = _mm256_xor_si256(rotr(_mm256_sub_epi32(a[g], sa), b[g]), b[g]);
    }
    const V s0 = _mm256_set1_epi32(static_cast<int>(s[0])), s1 = _mm256_set1_epi32(static_cast<int>(s[1]));
#pragma GCC unroll 8
    for (int g = 0; g < kGroups; ++g) {
        a[g] = _mm256_sub_epi32(a[g], s0);
        b[g] = _mm256_sub_epi32(b[g], s1);
    }
}

// Where a CTR pass's counter blocks come from when the lanes make them: the
// pass's first block as its words A and B. Within a run of the counter's
// last byte a block differs from the first only in that byte, the top byte
// of B, so block i's B is B + (i << 24) and its A is A.
struct Counters {
    uint32_t a, b;
};

// Group g's blocks' offsets from the pass's first, in the lanes' order
// (load's 0 1 4 5 | 2 3 6 7), moved into B's top byte.
[[gnu::always_inline]] inline V counter_offsets(int g) {
    const int f = 8 * g;
    return _mm256_slli_epi32(_mm256_setr_epi32(f, f + 1, f + 4, f + 5, f + 2, f + 3, f + 6, f + 7), 24);
}

// out = the blocks of in through the cipher; with Xor, that XOR data's (CTR,
// whose keystream is used while it is still in registers), and with
// counters given, the blocks the counters' run makes instead of in's.
template <int Rounds, bool Encrypt, bool Xor = false, bool Made = false>
size_t run(const uint32_t* s, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks,
           Counters counters = {}) {
    const size_t passes = blocks / kBlocks;
    for (size_t pass = 0; pass < passes; ++pass, in += 8 * kBlocks, out += 8 * kBlocks) {
        V a[kGroups], b[kGroups];
        if constexpr (Made) {
            const V first_b = _mm256_set1_epi32(static_cast<int>(counters.b + (static_cast<uint32_t>(pass * kBlocks) << 24)));
#pragma GCC unroll 8
            for (int g = 0; g < kGroups; ++g) {
                a[g] = _mm256_set1_epi32(static_cast<int>(counters.a));
                b[g] = _mm256_add_epi32(first_b, counter_offsets(g));
            }
        } else {
#pragma GCC unroll 8
            for (int g = 0; g < kGroups; ++g) load(in + 64 * g, a[g], b[g]);
        }
        if constexpr (Encrypt) encrypt_groups<Rounds>(s, a, b); else decrypt_groups<Rounds>(s, a, b);
        if constexpr (Xor) {
#pragma GCC unroll 8
            for (int g = 0; g < kGroups; ++g) store_xor(out + 64 * g, data + 64 * g, a[g], b[g]);
            data += 8 * kBlocks;
        } else {
#pragma GCC unroll 8
            for (int g = 0; g < kGroups; ++g) store(out + 64 * g, a[g], b[g]);
        }
    }
    return passes * kBlocks;
}

// Each block's plaintext is its decryption XOR the ciphertext block before
// it, which for all but a pass's first is in in at 8 bytes before the
// block's own: the groups store from the last to the first, so that with
// in == out no group overwrites a block a group still to come reads, and a
// pass's first 32 bytes of that stream (the block before the pass, then its
// first three) and its last ciphertext block are copied before any store.
template <int Rounds>
size_t cbc_run(const uint32_t* s, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) {
    const size_t passes = blocks / kBlocks;
    alignas(32) uint8_t head[32];
    std::memcpy(head, iv, 8);
    for (size_t pass = 0; pass < passes; ++pass, in += 8 * kBlocks, out += 8 * kBlocks) {
        V a[kGroups], b[kGroups];
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) load(in + 64 * g, a[g], b[g]);
        std::memcpy(head + 8, in, 24);
        const V first = _mm256_load_si256(reinterpret_cast<const V*>(head));
        std::memcpy(head, in + 8 * (kBlocks - 1), 8);
        decrypt_groups<Rounds>(s, a, b);
#pragma GCC unroll 8
        for (int g = kGroups - 1; g >= 0; --g) {
            const V d0 = g == 0 ? first : _mm256_loadu_si256(reinterpret_cast<const V*>(in + 64 * g - 8));
            const V d1 = _mm256_loadu_si256(reinterpret_cast<const V*>(in + 64 * g + 24));
            _mm256_storeu_si256(reinterpret_cast<V*>(out + 64 * g), _mm256_xor_si256(_mm256_unpacklo_epi32(a[g], b[g]), d0));
            _mm256_storeu_si256(reinterpret_cast<V*>(out + 64 * g + 32), _mm256_xor_si256(_mm256_unpackhi_epi32(a[g], b[g]), d1));
        }
    }
    std::memcpy(iv, head, 8);
    return passes * kBlocks;
}
// CFB-64: each block's plaintext is its ciphertext XOR the encryption of
// the ciphertext block before it, in in at 8 bytes before its own but for
// the pass's first (its first 32 bytes of that stream copied as in
// cbc_run). Every group's blocks are loaded before any is stored and each
// group's XOR reads only its own blocks, so in == out holds.
template <int Rounds>
size_t cfb_run(const uint32_t* s, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) {
    const size_t passes = blocks / kBlocks;
    alignas(32) uint8_t head[32];
    std::memcpy(head, iv, 8);
    for (size_t pass = 0; pass < passes; ++pass, in += 8 * kBlocks, out += 8 * kBlocks) {
        V a[kGroups], b[kGroups];
        std::memcpy(head + 8, in, 24);
        load(head, in + 24, a[0], b[0]);
#pragma GCC unroll 8
        for (int g = 1; g < kGroups; ++g) load(in + 64 * g - 8, a[g], b[g]);
        std::memcpy(head, in + 8 * (kBlocks - 1), 8);
        encrypt_groups<Rounds>(s, a, b);
#pragma GCC unroll 8
        for (int g = 0; g < kGroups; ++g) store_xor(out + 64 * g, in + 64 * g, a[g], b[g]);
    }
    std::memcpy(iv, head, 8);
    return passes * kBlocks;
}

}  // namespace

template <int Rounds>
size_t encrypt(const uint32_t* s, const uint8_t* in, uint8_t* out, size_t blocks) {
    return available() ? run<Rounds, true>(s, in, nullptr, out, blocks) : 0;
}

template <int Rounds>
size_t encrypt_xor(const uint32_t* s, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks) {
    return available() ? run<Rounds, true, true>(s, in, data, out, blocks) : 0;
}

template <int Rounds>
size_t decrypt(const uint32_t* s, const uint8_t* in, uint8_t* out, size_t blocks) {
    return available() ? run<Rounds, false>(s, in, nullptr, out, blocks) : 0;
}

template <int Rounds>
size_t encrypt_counters_xor(const uint32_t* s, uint32_t a, uint32_t b, const uint8_t* data, uint8_t* out,
                            size_t passes) {
    return available() ? run<Rounds, true, true, true>(s, nullptr, data, out, passes * kBlocks, {a, b}) / kBlocks : 0;
}


template <int Rounds>
size_t cbc_decrypt(const uint32_t* s, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) {
    return available() ? cbc_run<Rounds>(s, iv, in, out, blocks) : 0;
}

template <int Rounds>
size_t cfb_decrypt(const uint32_t* s, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks) {
    return available() ? cfb_run<Rounds>(s, iv, in, out, blocks) : 0;
}
OCELOT_END_AVX2

#else

bool available() { return false; }

template <int Rounds>
size_t encrypt(const uint32_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
template <int Rounds>
size_t decrypt(const uint32_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
template <int Rounds>
size_t encrypt_xor(const uint32_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
template <int Rounds>
size_t encrypt_counters_xor(const uint32_t*, uint32_t, uint32_t, const uint8_t*, uint8_t*, size_t) { return 0; }
template <int Rounds>
size_t cbc_decrypt(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
template <int Rounds>
size_t cfb_decrypt(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t) { return 0; }

#endif

template size_t encrypt<8>(const uint32_t*, const uint8_t*, uint8_t*, size_t);
template size_t encrypt<12>(const uint32_t*, const uint8_t*, uint8_t*, size_t);
template size_t encrypt<16>(const uint32_t*, const uint8_t*, uint8_t*, size_t);
template size_t decrypt<8>(const uint32_t*, const uint8_t*, uint8_t*, size_t);
template size_t decrypt<12>(const uint32_t*, const uint8_t*, uint8_t*, size_t);
template size_t decrypt<16>(const uint32_t*, const uint8_t*, uint8_t*, size_t);
template size_t encrypt_xor<8>(const uint32_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t encrypt_xor<12>(const uint32_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t encrypt_xor<16>(const uint32_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t encrypt_counters_xor<8>(const uint32_t*, uint32_t, uint32_t, const uint8_t*, uint8_t*, size_t);
template size_t encrypt_counters_xor<12>(const uint32_t*, uint32_t, uint32_t, const uint8_t*, uint8_t*, size_t);
template size_t encrypt_counters_xor<16>(const uint32_t*, uint32_t, uint32_t, const uint8_t*, uint8_t*, size_t);
template size_t cbc_decrypt<8>(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t cbc_decrypt<12>(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t cbc_decrypt<16>(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t cfb_decrypt<8>(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t cfb_decrypt<12>(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t);
template size_t cfb_decrypt<16>(const uint32_t*, uint8_t*, const uint8_t*, uint8_t*, size_t);

}  // namespace ocelot::rc5::simd
