// IDEA block cipher (Lai and Massey, 1991): 64-bit block, 128-bit key,
// 8 rounds plus an output transformation ("8.5 rounds"). Blocks and keys are
// read as 16-bit big-endian words.
//
// The schedule decides the direction: the same rounds under the encryption
// subkeys encrypt, under the subkeys made by set_decrypt_key they decrypt.
//
// The round arithmetic is done in 32-bit registers holding 16-bit values,
// which keeps the multiplication modulo 65537 nearly branch-free. It sits in
// this header so that the modes, compiled with it, keep a chained block in
// registers from one block to the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ciphers/engine/block_policy.h"
#include "ciphers/idea/idea_simd.h"
#include "ciphers/util/words.h"

#if defined(__GNUC__)
#define OCELOT_IDEA_UNROLL_ROUNDS _Pragma("GCC unroll 8")
#else
#define OCELOT_IDEA_UNROLL_ROUNDS
#endif

namespace ocelot::idea {

inline constexpr size_t kKeyBytes = 16;
inline constexpr size_t kSubkeys = 52;  // 6 per round for 8 rounds, 4 for the output step

struct Schedule {
    uint16_t k[kSubkeys];
};

// Key expansion: the 128-bit key gives the first 8 subkeys, then is rotated
// left by 25 bits for each following group of 8.
void set_encrypt_key(const uint8_t key[16], Schedule& ek);

// Decryption schedule: the encryption subkeys in reverse round order, the
// multiplicative ones inverted modulo 65537, the additive ones negated
// modulo 65536.
void set_decrypt_key(const Schedule& ek, Schedule& dk);

namespace rounds {

inline constexpr uint32_t kMask16 = 0xFFFF;
inline constexpr int kRounds = 8;
inline constexpr size_t kSubkeysPerRound = 6;
inline constexpr size_t kOutputSubkeys = kRounds * kSubkeysPerRound;  // index 48

// A word that enters a multiplication must be below 2^16. A mask costs a
// cycle, and the three multiplications of a round form one chain that runs on
// into the next round, so the words on that chain leave their last operation
// already below 2^16: on x86 that operation works on the 16-bit halves of the
// registers, whose upper halves stay the zeros the operands started with,
// which takes the masks off the chained modes' critical path. Elsewhere a
// mask does it.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define OCELOT_IDEA_X86 1
#endif

// lo - hi + (lo < hi) modulo 2^16, for lo, hi below 2^16.
inline uint32_t sub_borrow16(uint32_t lo, uint32_t hi) {
#if defined(OCELOT_IDEA_X86)
    asm("subw %w1, %w0\n\tadcw $0, %w0" : "+r"(lo) : "r"(hi) : "cc");
    return lo;
#elif defined(__GNUC__)
    // Spelled as an overflow test, GCC takes the borrow straight from the
    // subtraction instead of comparing a second time.
    uint32_t diff;
    const bool borrow = __builtin_sub_overflow(lo, hi, &diff);
    return (diff + borrow) & kMask16;
#else
    return (lo - hi + (lo < hi ? 1u : 0u)) & kMask16;
#endif
}

// (a + b) modulo 2^16, for a below 2^16 and any b.
inline uint32_t add16(uint32_t a, uint32_t b) {
#if defined(OCELOT_IDEA_X86)
    asm("addw %w1, %w0" : "+r"(a) : "r"(b) : "cc");
    return a;
#else
    return (a + b) & kMask16;
#endif
}

// Multiplication modulo 2^16 + 1, the word 0 standing for 2^16; a, b and
// the result are below 2^16.
// For a, b != 0: p = hi * 2^16 + lo == lo - hi (mod 2^16 + 1); when lo < hi
// that difference is negative and 2^16 + 1 must be added, which modulo 2^16
// is "+ 1": the borrow of the subtraction, taken arithmetically, because
// lo < hi is a coin flip that a branch would mispredict half the time. For
// a == 0 or b == 0 (-1 modulo 2^16 + 1) the product is the negated other
// factor, 1 - a - b modulo 2^16 in both cases; that test stays a branch (as in
// OpenSSL's and PGP's IDEA), which is almost always predicted since it needs
// a zero word.
inline uint32_t mul(uint32_t a, uint32_t b) {
    const uint32_t p = a * b;
    if (p == 0) return (1u - a - b) & kMask16;
    return sub_borrow16(p & kMask16, p >> 16);
}

// A block is read and written as two big-endian 32-bit words, each holding
// two of the cipher's 16-bit words; whole words keep the stores as wide as
// the loads the modes make of them.
using words::load_be32;
using words::store_be32;

struct Block {
    uint32_t x1, x2, x3, x4;
};

inline Block load_block(const uint8_t* p) {
    const uint32_t hi = load_be32(p), lo = load_be32(p + 4);
    return {hi >> 16, hi & kMask16, lo >> 16, lo & kMask16};
}

// Only the low 16 bits of each word count; the bits above never leave.
inline void store_block(uint8_t* p, const Block& b) {
    store_be32(p, (b.x1 << 16) | (b.x2 & kMask16));
    store_be32(p + 4, (b.x3 << 16) | (b.x4 & kMask16));
}

// One full round with subkeys z[0..5]: key mixing, then the
// multiply-add (MA) structure. The exchange of the two middle words is
// folded in: afterwards x2 holds the old x3 side and x3 the old x2 side.
// Only the low 16 bits of a word count, and only x1 must be below 2^16 on
// entry; it is again on exit, as the XOR of two products. load gives words
// below 2^16 and the mode loops only XOR blocks together, so every x1 that
// enters a round is below 2^16.
inline void round(Block& b, const uint16_t* z) {
    const uint32_t x1 = mul(b.x1, z[0]);
    const uint32_t x2 = b.x2 + z[1];
    const uint32_t x3 = add16(z[2], b.x3);
    const uint32_t x4 = mul(b.x4 & kMask16, z[3]);
    const uint32_t t0 = mul(x1 ^ x3, z[4]);
    const uint32_t t1 = mul(add16(t0, x2 ^ x4), z[5]);
    const uint32_t t2 = t0 + t1;
    b.x1 = x1 ^ t1;
    b.x2 = x3 ^ t1;
    b.x3 = x2 ^ t2;
    b.x4 = x4 ^ t2;
}

// Output transformation with subkeys z[0..3]; it undoes the last round's
// exchange of the middle words. x1 leaves it below 2^16 as well.
inline void output_transform(Block& b, const uint16_t* z) {
    const uint32_t y1 = mul(b.x1, z[0]);
    const uint32_t y2 = b.x3 + z[1];
    const uint32_t y3 = b.x2 + z[2];
    const uint32_t y4 = mul(b.x4 & kMask16, z[3]);
    b = {y1, y2, y3, y4};
}

// L blocks side by side, in place, under the subkeys k (an encryption or a
// decryption schedule). Each round's chain of multiplications is serial
// within a block, so running blocks side by side fills the pipeline.
template <size_t L>
OCELOT_KERNEL_INLINE void crypt(const uint16_t* k, Block (&b)[L]) {
    OCELOT_IDEA_UNROLL_ROUNDS
    for (int r = 0; r < kRounds; ++r) {
        const uint16_t* z = k + r * kSubkeysPerRound;
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) round(b[i], z);
    }
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) output_transform(b[i], k + kOutputSubkeys);
}

// The same from bytes to bytes; in may equal out.
template <size_t L>
OCELOT_KERNEL_INLINE void crypt(const uint16_t* k, const uint8_t* in, uint8_t* out) {
    Block b[L];
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) b[i] = load_block(in + 8 * i);
    crypt(k, b);
    OCELOT_UNROLL_LANES
    for (size_t i = 0; i < L; ++i) store_block(out + 8 * i, b[i]);
}

// Four blocks side by side: measured fastest (docs/performance.md, "Lane
// counts and thresholds").
inline constexpr size_t kLanes = 4;

OCELOT_KERNEL_INLINE void crypt_blocks(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks) {
    for (; blocks >= kLanes; blocks -= kLanes, in += 8 * kLanes, out += 8 * kLanes) crypt<kLanes>(k, in, out);
    for (; blocks > 0; --blocks, in += 8, out += 8) crypt<1>(k, in, out);
}

// The same on SIMD lanes where the processor has them (in groups of 8 or
// 16, see idea_simd.h), what is left as above.
OCELOT_KERNEL_INLINE void crypt_blocks_simd(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks) {
    if (blocks >= 8) {
        const size_t done = simd::crypt(k, in, out, blocks);
        in += 8 * done;
        out += 8 * done;
        blocks -= done;
    }
    crypt_blocks(k, in, out, blocks);
}

}  // namespace rounds
}  // namespace ocelot::idea

namespace ocelot {

namespace idea {

// Both schedules: ECB and CBC use the one for their direction, CFB
// encrypts in both directions.
// lanes: whether the SIMD policy runs them, asked once when the key is set.
struct Schedules {
    Schedule encrypt, decrypt;
    bool lanes = false;
};

// IDEA's block as the cipher's words, L blocks side by side in the
// portable rounds.
struct WordRegisters {
    using Block = rounds::Block;
    static constexpr size_t kLanes = rounds::kLanes;
    static Block load(const uint8_t* p) { return rounds::load_block(p); }
    static void store(uint8_t* p, const Block& b) { rounds::store_block(p, b); }
    static Block mix(const Block& x, const Block& y) { return {x.x1 ^ y.x1, x.x2 ^ y.x2, x.x3 ^ y.x3, x.x4 ^ y.x4}; }
    template <bool Encrypt, size_t L>
    OCELOT_KERNEL_INLINE static void crypt(const Schedules& s, Block (&b)[L]) {
        rounds::crypt(Encrypt ? s.encrypt.k : s.decrypt.k, b);
    }
};

}  // namespace idea

namespace idea {

// What the two policies below share: the schedules, a lone block in the
// portable rounds, and many blocks through Many (rounds::crypt_blocks or
// rounds::crypt_blocks_simd) under the direction's subkeys.
template <void (*Many)(const uint16_t*, const uint8_t*, uint8_t*, size_t)>
struct PolicyBase {
    using Schedule = Schedules;
    OCELOT_KERNEL_INLINE static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        rounds::crypt<1>(s.encrypt.k, in, out);
    }
    OCELOT_KERNEL_INLINE static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        rounds::crypt<1>(s.decrypt.k, in, out);
    }
    OCELOT_KERNEL_INLINE static void encrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) {
        Many(s.encrypt.k, in, out, blocks);
    }
    OCELOT_KERNEL_INLINE static void decrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out,
                                                    size_t blocks) {
        Many(s.decrypt.k, in, out, blocks);
    }
};

}  // namespace idea

// The portable rounds alone, kLanes blocks side by side, in the cipher's
// words in every mode: what runs where there are no SIMD lanes (or
// OCELOT_PORTABLE=1 forbids them).
struct IdeaPortablePolicy : idea::PolicyBase<idea::rounds::crypt_blocks> {
    static constexpr size_t kLanes = idea::rounds::kLanes;
    using Registers = idea::WordRegisters;
};

// With SIMD lanes: the directions without a chain (ECB, CBC and CFB
// decryption) run in batches of kLanes blocks as bytes through the
// many-block functions, which put them on the lanes; what is left goes in
// groups of kTailLanes, then singly. The chained directions run one block at
// a time in the cipher's words, as in the portable policy. Correct without
// lanes too (the many-block functions then fall back to the portable
// rounds), only slower there than IdeaPortablePolicy.
struct IdeaPolicy : idea::PolicyBase<idea::rounds::crypt_blocks_simd> {
    // Sixteen of the AVX2 form's groups in a batch: each call of the lanes
    // first spreads the subkeys across vectors, which a batch of only two
    // groups would repeat too often.
    static constexpr size_t kLanes = 256;
    static constexpr size_t kTailLanes = 8;
    // The lanes take bytes: CBC's and CFB's decryption hand their groups over
    // as such (block_policy.h).
    static constexpr bool kChainOverBytes = true;
    using ChainRegisters = idea::WordRegisters;

    // CTR's keystream from the counter blocks, XORed with data into out on
    // the lanes' way out (block_policy.h); what the lanes leave goes through
    // the portable rounds in the counters' room and is XORed after.
    OCELOT_KERNEL_INLINE static void encrypt_blocks_xor(const Schedule& s, uint8_t* counters, const uint8_t* data,
                                                        uint8_t* out, size_t blocks) {
        if (blocks >= 8) {
            const size_t done = idea::simd::crypt_xor(s.encrypt.k, counters, data, out, blocks);
            counters += 8 * done, data += 8 * done, out += 8 * done, blocks -= done;
        }
        idea::rounds::crypt_blocks(s.encrypt.k, counters, counters, blocks);
        for (; blocks > 0; --blocks, counters += 8, data += 8, out += 8) block::xor_into(out, data, counters);
    }

    // CBC's decryption: out = the decrypted blocks XOR data (the previous
    // ciphertext blocks), made as in encrypt_blocks_xor; in may be out.
    OCELOT_KERNEL_INLINE static void decrypt_blocks_xor(const Schedule& s, const uint8_t* in, const uint8_t* data,
                                                        uint8_t* out, size_t blocks) {
        if (blocks >= 8) {
            const size_t done = idea::simd::crypt_xor(s.decrypt.k, in, data, out, blocks);
            in += 8 * done, data += 8 * done, out += 8 * done, blocks -= done;
        }
        idea::rounds::crypt_blocks(s.decrypt.k, in, out, blocks);
        for (; blocks > 0; --blocks, data += 8, out += 8) block::xor_into(out, data, out);
    }
};

// The one the processor allows, chosen at run time. A call too short to
// fill one group of lanes takes the portable policy, whose mode code sits
// right here: the SIMD policy would run its blocks one by one in the same
// rounds anyway, after a dispatch. The SIMD policy's mode code is kept in a
// function of its own: inlined beside the portable one, it slowed the
// portable policy's CBC decryption (docs/performance.md).
struct IdeaPolicies {
    using Schedule = idea::Schedules;
    static constexpr size_t kShortCall = 8 * IdeaPolicy::kTailLanes;   // bytes; shorter calls use no lanes
    template <class Run>
    static decltype(auto) with_policy(const Schedule& s, size_t bytes, Run&& run) {
        if (s.lanes && bytes >= kShortCall) return apart<IdeaPolicy>(run);
        return apart<IdeaPortablePolicy>(run);
    }

private:
    template <class P, class Run>
    [[gnu::noinline]] static decltype(auto) apart(Run& run) {
        return run.template operator()<P>();
    }
};

}  // namespace ocelot
