// RC5-32/R/b (Rivest, "The RC5 encryption algorithm", 1994): 32-bit words,
// a 64-bit block read as two little-endian words A (bytes 0..3) and
// B (bytes 4..7), R rounds, a key of b = 0..255 bytes.
//
// Each half-round depends on the one before, so the *_blocks functions run
// several blocks side by side to keep the CPU busy, while the one-block
// functions, on which CBC and CFB encryption wait block after block, have the
// round count fixed at compile time so that the rounds unroll into one
// straight chain. The rounds sit in this header so that the modes, compiled
// with them, keep a chained block in registers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "ciphers/engine/block_policy.h"
#include "ciphers/rc5/rc5_simd.h"
#include "ciphers/util/words.h"

#if defined(__GNUC__)
#define OCELOT_RC5_UNROLL_ROUNDS _Pragma("GCC unroll 16")
#else
#define OCELOT_RC5_UNROLL_ROUNDS
#endif

namespace ocelot::rc5 {

inline constexpr size_t kMaxKeyBytes = 255;
inline constexpr int kMaxRounds = 16;

struct Schedule {
    int rounds;                      // 8, 12 or 16
    bool lanes;                      // whether the SIMD lanes (rc5_simd.h) run
    uint32_t s[2 * kMaxRounds + 2];  // expanded key table S[0 .. 2R+1]
};

// Key expansion. len is 0..255 (the caller guarantees it). rounds 8, 12 and
// 16 are used as given; any other value means 16, as OpenSSL's
// RC5_32_set_key did.
void set_key(Schedule& ks, const uint8_t* key, size_t len, int rounds);

namespace rounds {

// Rotations by the low 5 bits of n; compilers turn these into rol / ror.
inline uint32_t rotl(uint32_t x, uint32_t n) { return (x << (n & 31)) | (x >> ((32 - n) & 31)); }
inline uint32_t rotr(uint32_t x, uint32_t n) { return (x >> (n & 31)) | (x << ((32 - n) & 31)); }

using words::load_le32;
using words::store_le32;

// A block as the cipher's two words.
struct Words {
    uint32_t a, b;
};

inline Words load(const uint8_t* p) { return {load_le32(p), load_le32(p + 4)}; }

inline void store(uint8_t* p, const Words& v) {
    store_le32(p, v.a);
    store_le32(p + 4, v.b);
}

// L blocks side by side, in place.
template <int Rounds, size_t L>
OCELOT_KERNEL_INLINE void encrypt(const uint32_t* s, Words (&v)[L]) {
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) {
        v[i].a += s[0];
        v[i].b += s[1];
    }
    OCELOT_RC5_UNROLL_ROUNDS
    for (int r = 1; r <= Rounds; ++r) {
        const uint32_t sa = s[2 * r], sb = s[2 * r + 1];
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) v[i].a = rotl(v[i].a ^ v[i].b, v[i].b) + sa;
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) v[i].b = rotl(v[i].b ^ v[i].a, v[i].a) + sb;
    }
}

template <int Rounds, size_t L>
OCELOT_KERNEL_INLINE void decrypt(const uint32_t* s, Words (&v)[L]) {
    OCELOT_RC5_UNROLL_ROUNDS
    for (int r = Rounds; r >= 1; --r) {
        const uint32_t sa = s[2 * r], sb = s[2 * r + 1];
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) v[i].b = rotr(v[i].b - sb, v[i].a) ^ v[i].a;
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) v[i].a = rotr(v[i].a - sa, v[i].b) ^ v[i].b;
    }
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) {
        v[i].a -= s[0];
        v[i].b -= s[1];
    }
}

// The same from bytes to bytes; in may equal out.
template <int Rounds, size_t L, bool Encrypt>
OCELOT_KERNEL_INLINE void crypt(const uint32_t* s, const uint8_t* in, uint8_t* out) {
    Words v[L];
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) v[i] = load(in + 8 * i);
    if constexpr (Encrypt) encrypt<Rounds>(s, v); else decrypt<Rounds>(s, v);
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) store(out + 8 * i, v[i]);
}

// Four blocks side by side: measured fastest (docs/performance.md, "Lane
// counts and thresholds").
inline constexpr size_t kLanes = 4;

}  // namespace rounds
}  // namespace ocelot::rc5

namespace ocelot {

// One policy per round count, so that the rounds unroll completely; the
// schedule says which one runs (set_key leaves only 8, 12 or 16).
//
// The directions whose blocks are known up front (ECB, CBC and CFB
// decryption) run in batches of the SIMD lanes' pass, where the processor
// has the lanes, and what is left in groups of the scalar rounds' kLanes;
// CBC and CFB encryption chain one block at a time in the cipher's words.
// The lanes are chosen where a batch is, so that a short call pays at most
// one comparison for them.
template <int Rounds>
struct Rc5Policy {
    using Schedule = rc5::Schedule;
    static constexpr size_t kLanes = rc5::simd::kBlocks;
    static constexpr size_t kTailLanes = rc5::rounds::kLanes;

    OCELOT_KERNEL_INLINE static void encrypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
        rc5::rounds::crypt<Rounds, 1, true>(ks.s, in, out);
    }
    OCELOT_KERNEL_INLINE static void decrypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
        rc5::rounds::crypt<Rounds, 1, false>(ks.s, in, out);
    }
    OCELOT_KERNEL_INLINE static void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) {
        many<true>(ks, in, out, blocks);
    }
    OCELOT_KERNEL_INLINE static void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) {
        many<false>(ks, in, out, blocks);
    }
    // CTR's keystream from the counter blocks, XORed with data into out on
    // the lanes' way out (block_policy.h); what the lanes leave goes through
    // the rounds in the counters' room and is XORed after.
    OCELOT_KERNEL_INLINE static void encrypt_blocks_xor(const Schedule& ks, uint8_t* counters, const uint8_t* data,
                                                        uint8_t* out, size_t blocks) {
        if (blocks >= rc5::simd::kBlocks && ks.lanes) [[likely]] {
            const size_t done = rc5::simd::encrypt_xor<Rounds>(ks.s, counters, data, out, blocks);
            counters += 8 * done, data += 8 * done, out += 8 * done, blocks -= done;
        }
        many<true>(ks, counters, counters, blocks);
        for (; blocks > 0; --blocks, counters += 8, data += 8, out += 8) block::xor_into(out, data, counters);
    }

    // CTR's whole passes with the counter blocks made in the lanes' registers
    // (mode_ctr.h runs them within runs of the counter's last byte); first
    // is the first pass's first counter block. Returns the passes done, 0
    // where the lanes do not run.
    static constexpr size_t kCounterPass = rc5::simd::kBlocks;
    OCELOT_KERNEL_INLINE static size_t encrypt_counter_passes(const Schedule& ks, const uint8_t* first,
                                                              const uint8_t* data, uint8_t* out, size_t passes) {
        if (!ks.lanes) [[unlikely]] return 0;
        return rc5::simd::encrypt_counters_xor<Rounds>(ks.s, rc5::rounds::load_le32(first),
                                                       rc5::rounds::load_le32(first + 4), data, out, passes);
    }

    // CBC decryption's whole passes on the lanes, the XOR with the blocks
    // before done as each pass is stored (mode_cbc.h); iv is left at the
    // last ciphertext block done. Returns the blocks done.
    OCELOT_KERNEL_INLINE static size_t cbc_decrypt_passes(const Schedule& ks, uint8_t* iv, const uint8_t* in,
                                                          uint8_t* out, size_t blocks) {
        if (!ks.lanes) [[unlikely]] return 0;
        return rc5::simd::cbc_decrypt<Rounds>(ks.s, iv, in, out, blocks);
    }

    // The same for CFB-64 decryption from a block boundary (mode_cfb64.h),
    // iv the feedback register.
    OCELOT_KERNEL_INLINE static size_t cfb_decrypt_passes(const Schedule& ks, uint8_t* iv, const uint8_t* in,
                                                          uint8_t* out, size_t blocks) {
        if (!ks.lanes) [[unlikely]] return 0;
        return rc5::simd::cfb_decrypt<Rounds>(ks.s, iv, in, out, blocks);
    }

    // The cipher's words in registers, for CBC and CFB: chained one block at
    // a time, and in the decrypting directions in groups of kLanes (on the
    // lanes, whose blocks are the words' bytes in memory order), then of
    // kTailLanes.
    struct Registers {
        using Block = rc5::rounds::Words;
        static constexpr size_t kLanes = rc5::simd::kBlocks;
        static constexpr size_t kTailLanes = rc5::rounds::kLanes;
        static Block load(const uint8_t* p) { return rc5::rounds::load(p); }
        static void store(uint8_t* p, const Block& v) { rc5::rounds::store(p, v); }
        static Block mix(const Block& x, const Block& y) { return {x.a ^ y.a, x.b ^ y.b}; }
        template <bool Encrypt, size_t L>
        OCELOT_KERNEL_INLINE static void crypt(const Schedule& ks, Block (&v)[L]) {
            if constexpr (L == kLanes && std::endian::native == std::endian::little) {
                auto* bytes = reinterpret_cast<uint8_t*>(v);
                many<Encrypt>(ks, bytes, bytes, L);
            } else if constexpr (Encrypt) {
                rc5::rounds::encrypt<Rounds>(ks.s, v);
            } else {
                rc5::rounds::decrypt<Rounds>(ks.s, v);
            }
        }
    };

private:
    template <bool Encrypt>
    OCELOT_KERNEL_INLINE static void many(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
        if (blocks >= rc5::simd::kBlocks && ks.lanes) [[unlikely]] {
            const size_t done = Encrypt ? rc5::simd::encrypt<Rounds>(ks.s, in, out, blocks)
                                        : rc5::simd::decrypt<Rounds>(ks.s, in, out, blocks);
            in += 8 * done, out += 8 * done, blocks -= done;
        }
        constexpr size_t L = rc5::rounds::kLanes;
        for (; blocks >= L; blocks -= L, in += 8 * L, out += 8 * L) rc5::rounds::crypt<Rounds, L, Encrypt>(ks.s, in, out);
        for (; blocks > 0; --blocks, in += 8, out += 8) rc5::rounds::crypt<Rounds, 1, Encrypt>(ks.s, in, out);
    }
};

struct Rc5Policies {
    using Schedule = rc5::Schedule;
    template <class Run>
    static decltype(auto) with_policy(const Schedule& ks, Run&& run) {
        switch (ks.rounds) {
        case 8: return run.template operator()<Rc5Policy<8>>();
        case 12: return run.template operator()<Rc5Policy<12>>();
        default: return run.template operator()<Rc5Policy<16>>();
        }
    }
};

}  // namespace ocelot
