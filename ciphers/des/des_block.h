// DES (FIPS 46-3); triple DES, EDE with K1, K2, K1 (two keys) or K1, K2, K3
// (three); and DESX, DES between two whitening keys.
//
// The table form: the expansion, the eight S-boxes and the permutation P of
// one round are folded into eight tables of 32-bit words, one per S-box, so
// a round is two XORs with the subkey, eight lookups and the XORs joining
// them. The tables are built at compile time from the standard's own tables
// (des_tables.h).
//
// Inside the rounds both halves are kept rotated right by one bit. Then each
// odd S-box's six input bits sit at bits 2..7 of one byte of R ^ Ka, and each
// even S-box's at bits 2..7 of one byte of (R >>> 4) ^ Kb, where Ka and Kb are
// the round's 48 subkey bits laid out to match. The tables have 256 entries,
// the same word four times over for the two bits below the S-box input, so a
// byte of either word indexes its table without a mask.
//
// The single-block functions are here, inline, because CBC and CFB
// encryption call them once per block and every block waits for the one
// before: what counts there is the latency of a round, which the chained
// rounds' form (rounds, below) keeps short.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ciphers/des/des_tables.h"
// The lane loops are unrolled (OCELOT_UNROLL_LANES) so that each lane lives
// in registers, and the block code inlined whole wherever it is used
// (OCELOT_KERNEL_INLINE): called out of line, its halves would go through
// memory on every call, on the chain CBC and CFB wait on.
#include "ciphers/util/words.h"

namespace ocelot::des {

constexpr size_t kKeyBytes = 8;
constexpr int kRounds = 16;
constexpr size_t kBatchBlocks = 256;   // the bitsliced form's batch

// Ka, Kb for each round, encryption order.
struct Schedule {
    uint32_t k[2 * kRounds];
};

// Every bit of the key but the eight parity bits is used; parity is not
// checked and weak keys are accepted.
void set_key(Schedule& ks, const uint8_t key[8]);

struct Ede2Schedule {
    Schedule k1, k2;
};

// K1 from key[0..7], K2 from key[8..15].
void set_key(Ede2Schedule& ks, const uint8_t key[16]);

// Three independent keys. Keys that make it single DES (K1 == K2 or
// K2 == K3) are taken as they are: old data was made with them.
struct Ede3Schedule {
    Schedule k1, k2, k3;
};

// K1, K2, K3 from key[0..23]; a 16-byte key (three_keys false) gives K3 = K1.
void set_key(Ede3Schedule& ks, const uint8_t* key, bool three_keys);

// The key of the last encrypting pass, the first decrypting one.
OCELOT_KERNEL_INLINE const Schedule& third(const Ede2Schedule& ks) { return ks.k1; }
OCELOT_KERNEL_INLINE const Schedule& third(const Ede3Schedule& ks) { return ks.k3; }

template <class S>
concept EdeSchedule = requires(const S& ks) {
    ks.k2;
    third(ks);
};

// ECB over any number of blocks, several side by side; in may equal out
// (the same buffer), other overlaps are not supported.
void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void encrypt_blocks(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void decrypt_blocks(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void encrypt_blocks(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void decrypt_blocks(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);

// out = the encrypted counter blocks XOR data, for CTR; counters may be
// overwritten, data may be out.
void encrypt_blocks_xor(const Schedule& ks, uint8_t* counters, const uint8_t* data, uint8_t* out, size_t blocks);

namespace detail {

using words::load_be32;
using words::store_be32;

// Exchanges the bits of a selected by (m << n) with the bits of b selected by m.
OCELOT_KERNEL_INLINE void swap_bits(uint32_t& a, uint32_t& b, int n, uint32_t m) {
    const uint32_t t = ((a >> n) ^ b) & m;
    b ^= t;
    a ^= t << n;
}

// The initial permutation as five bit-block exchanges (a transpose of the
// block read as an 8 x 8 bit matrix), then the rotation the rounds work in.
OCELOT_KERNEL_INLINE void initial_permutation(uint32_t& l, uint32_t& r) {
    swap_bits(l, r, 4, 0x0f0f0f0f);
    swap_bits(l, r, 16, 0x0000ffff);
    swap_bits(r, l, 2, 0x33333333);
    swap_bits(r, l, 8, 0x00ff00ff);
    swap_bits(l, r, 1, 0x55555555);
    l = std::rotr(l, 1);
    r = std::rotr(r, 1);
}

// The inverse: the same exchanges in reverse order.
OCELOT_KERNEL_INLINE void final_permutation(uint32_t& l, uint32_t& r) {
    l = std::rotl(l, 1);
    r = std::rotl(r, 1);
    swap_bits(l, r, 1, 0x55555555);
    swap_bits(r, l, 8, 0x00ff00ff);
    swap_bits(r, l, 2, 0x33333333);
    swap_bits(l, r, 16, 0x0000ffff);
    swap_bits(l, r, 4, 0x0f0f0f0f);
}

// Left to itself the compiler turns any XOR tree into one chain of
// load-and-XOR instructions, one after the other; this keeps a partial XOR
// as it is written.
OCELOT_KERNEL_INLINE uint64_t kept(uint64_t x) {
#if defined(__GNUC__)
    asm("" : "+r"(x));
#endif
    return x;
}

// One round for blocks side by side: l ^= f(r, subkey), the order of the
// XORs left to the compiler, which interleaves the lanes' lookups (the
// chained rounds, which wait on each round's latency, have a form of their
// own below).
OCELOT_KERNEL_INLINE void round(uint32_t& l, uint32_t r, const uint32_t* k) {
    const auto& sp = kSpTables;
    const uint32_t u = r ^ k[0];
    const uint32_t t = std::rotr(r, 4) ^ k[1];
    const uint32_t u01 = sp[0][u & 0xff] ^ sp[1][(u >> 8) & 0xff];
    const uint32_t u23 = sp[2][(u >> 16) & 0xff] ^ sp[3][u >> 24];
    const uint32_t t01 = sp[4][t & 0xff] ^ sp[5][(t >> 8) & 0xff];
    const uint32_t t23 = sp[6][(t >> 16) & 0xff] ^ sp[7][t >> 24];
    l = (l ^ (u01 ^ u23)) ^ (t01 ^ t23);
}

// The chained rounds work on a half h as D(h) = (h >>> 4) : h, the word t
// beside the word u in one 64-bit register, with tables of D(f's words)
// (kSpDoubled). D is linear over XOR, so the round's tree can make the next
// round's index word v = D(R) ^ K whole: D(L) ^ K, known a round ahead, is
// one of its leaves, and the word a round waits on is the tree's own result
// with nothing after it. The rotation and the key's XOR leave the chain that
// way. The leaves join in the order their lookups finish: t's bytes wait on
// one shift of v, and the bytes 2 of u and t need a shift and a mask, so
// those lookups come last.
OCELOT_KERNEL_INLINE uint64_t doubled(uint32_t h) { return uint64_t{std::rotr(h, 4)} << 32 | h; }

// Ka, Kb of one round as a doubled index word's key: Ka against u, Kb against t.
OCELOT_KERNEL_INLINE uint64_t round_key(const uint32_t* k) { return uint64_t{k[1]} << 32 | k[0]; }

// e ^ D(f(R, K)) for v = D(R) ^ K.
OCELOT_KERNEL_INLINE uint64_t f_onto(uint64_t e, uint64_t v) {
    const auto& sp = kSpDoubled;
    const uint32_t u = static_cast<uint32_t>(v);
    const uint32_t w = static_cast<uint32_t>(v >> 32);
    const uint64_t a = kept(e ^ sp[0][u & 0xff]);
    const uint64_t b = kept(sp[1][(u >> 8) & 0xff] ^ sp[3][u >> 24]);
    const uint64_t c = kept(sp[7][w >> 24] ^ sp[2][(u >> 16) & 0xff]);
    const uint64_t d = kept(sp[4][w & 0xff] ^ sp[5][(w >> 8) & 0xff]);
    return kept(kept(a ^ b) ^ c) ^ kept(d ^ sp[6][(w >> 16) & 0xff]);
}

// Sixteen rounds with the subkeys in encryption (Forward) or reverse order,
// one after the other (the latency form). The halves come out unswapped:
// l, r hold L16, R16, and the block the final permutation takes is
// (R16, L16).
//
// With v_i = D(R_i) ^ K_i, round i gives v_(i+1) = (D(L_i) ^ K_(i+1)) ^ D(f),
// and D(L_i) = D(R_(i-1)) = v_(i-1) ^ K_(i-1): the leaf is the round before's
// index word and two round keys, all known early.
template <bool Forward>
OCELOT_KERNEL_INLINE void rounds(uint32_t& l, uint32_t& r, const Schedule& ks) {
    const auto key = [&](int i) { return round_key(ks.k + 2 * (Forward ? i : kRounds - 1 - i)); };
    uint64_t v = doubled(r) ^ key(0);
    uint64_t e = doubled(l) ^ key(1);
#if defined(__GNUC__)
#pragma GCC unroll 16
#endif
    for (int i = 0; i < kRounds - 1; ++i) {
        const uint64_t next = f_onto(e, v);
        e = i + 2 < kRounds ? kept(v ^ kept(key(i) ^ key(i + 2))) : v ^ key(i);
        v = next;
    }
    l = static_cast<uint32_t>(v ^ key(kRounds - 1));
    r = static_cast<uint32_t>(f_onto(e, v));
}

// Sixteen rounds over every lane, (a, b) being (l, r) or, for a middle
// pass, (r, l).
template <bool Forward, size_t L>
OCELOT_KERNEL_INLINE void lane_rounds(uint32_t (&a)[L], uint32_t (&b)[L], const Schedule& ks) {
#if defined(__GNUC__)
#pragma GCC unroll 2
#endif
    for (int i = 0; i < kRounds; i += 2) {
        const uint32_t* ka = ks.k + 2 * (Forward ? i : kRounds - 1 - i);
        const uint32_t* kb = ks.k + 2 * (Forward ? i + 1 : kRounds - 2 - i);
        OCELOT_UNROLL_LANES
        for (size_t j = 0; j < L; ++j) round(a[j], b[j], ka);
        OCELOT_UNROLL_LANES
        for (size_t j = 0; j < L; ++j) round(b[j], a[j], kb);
    }
}

template <bool Forward>
OCELOT_KERNEL_INLINE void crypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    uint32_t l = load_be32(in), r = load_be32(in + 4);
    initial_permutation(l, r);
    rounds<Forward>(l, r, ks);
    final_permutation(r, l);
    store_be32(out, r);
    store_be32(out + 4, l);
}

// EDE: the final permutation of one pass and the initial permutation of the
// next cancel, so the three passes run back to back; each pass ends with the
// halves exchanged, which here is only a change of names.
template <bool Encrypt, EdeSchedule S>
OCELOT_KERNEL_INLINE void crypt_block(const S& ks, const uint8_t* in, uint8_t* out) {
    uint32_t l = load_be32(in), r = load_be32(in + 4);
    initial_permutation(l, r);
    if constexpr (Encrypt) {
        rounds<true>(l, r, ks.k1);
        rounds<false>(r, l, ks.k2);
        rounds<true>(l, r, third(ks));
    } else {
        rounds<false>(l, r, third(ks));
        rounds<true>(r, l, ks.k2);
        rounds<false>(l, r, ks.k1);
    }
    final_permutation(r, l);
    store_be32(out, r);
    store_be32(out + 4, l);
}

}  // namespace detail

// The block in registers for the chained modes: the two halves after the
// initial permutation (rotated as the rounds hold them). The permutation
// and the rotation move bits, so XOR of two such blocks is the XOR of the
// bytes, and CBC and CFB can chain in this form from block to block with
// both permutations off the chain each block waits on. load and store are
// exact inverses; crypt runs L blocks, side by side for L > 1.
struct Halves {
    uint32_t l, r;
};

// DESX: K from key[0..7]; K1 (key[8..15]) is XORed into the block before
// DES, K2 (key[16..23]) into its result.
struct DesxSchedule {
    Schedule k;
    uint8_t pre[8], post[8];   // K1 and K2 as bytes, for the many-block functions
    Halves pre_halves, post_halves;   // the same as chained blocks hold them (HalvesRegisters::load)
};

void set_key(DesxSchedule& ks, const uint8_t key[24]);

void encrypt_blocks(const DesxSchedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);
void decrypt_blocks(const DesxSchedule& ks, const uint8_t* in, uint8_t* out, size_t blocks);

template <class S>
struct HalvesRegisters {
    using Block = Halves;
    static constexpr size_t kLanes = 4;   // as the many-block table form
    // load permutes: CBC encryption loads a block ahead (mode_cbc.h).
    static constexpr bool kLoadAhead = true;

    OCELOT_KERNEL_INLINE static Block load(const uint8_t* p) {
        Block b{detail::load_be32(p), detail::load_be32(p + 4)};
        detail::initial_permutation(b.l, b.r);
        return b;
    }
    OCELOT_KERNEL_INLINE static void store(uint8_t* p, const Block& b) {
        uint32_t l = b.l, r = b.r;
        detail::final_permutation(l, r);
        detail::store_be32(p, l);
        detail::store_be32(p + 4, r);
    }
    OCELOT_KERNEL_INLINE static Block mix(const Block& x, const Block& y) { return {x.l ^ y.l, x.r ^ y.r}; }

    template <bool Encrypt, size_t L>
    OCELOT_KERNEL_INLINE static void crypt(const S& ks, Block (&b)[L]) {
        uint32_t l[L], r[L];
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) l[i] = b[i].l, r[i] = b[i].r;
        if constexpr (EdeSchedule<S>) {
            passes<Encrypt>(l, r, Encrypt ? ks.k1 : third(ks));
            passes<!Encrypt>(r, l, ks.k2);
            passes<Encrypt>(l, r, Encrypt ? third(ks) : ks.k1);
        } else if constexpr (requires { ks.pre_halves; }) {
            // The permutations move bits, so a whitening key XORs into the
            // halves as it has been moved itself; the halves come out
            // exchanged, and so does the key.
            const Halves& in_key = Encrypt ? ks.pre_halves : ks.post_halves;
            const Halves& out_key = Encrypt ? ks.post_halves : ks.pre_halves;
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) l[i] ^= in_key.l, r[i] ^= in_key.r;
            passes<Encrypt>(l, r, ks.k);
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) l[i] ^= out_key.r, r[i] ^= out_key.l;
        } else {
            passes<Encrypt>(l, r, ks);
        }
        // The passes leave (L16, R16) and the block the final permutation
        // takes is (R16, L16): the halves trade places on the way out.
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) b[i] = {r[i], l[i]};
    }
private:
    template <bool Forward, size_t L>
    OCELOT_KERNEL_INLINE static void passes(uint32_t (&a)[L], uint32_t (&c)[L], const Schedule& ks) {
        if constexpr (L == 1) detail::rounds<Forward>(a[0], c[0], ks); else detail::lane_rounds<Forward>(a, c, ks);
    }
};

// One block; in may equal out.
OCELOT_KERNEL_INLINE void encrypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    detail::crypt_block<true>(ks, in, out);
}
OCELOT_KERNEL_INLINE void decrypt_block(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    detail::crypt_block<false>(ks, in, out);
}
OCELOT_KERNEL_INLINE void encrypt_block(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out) {
    detail::crypt_block<true>(ks, in, out);
}
OCELOT_KERNEL_INLINE void decrypt_block(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out) {
    detail::crypt_block<false>(ks, in, out);
}
OCELOT_KERNEL_INLINE void encrypt_block(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out) {
    detail::crypt_block<true>(ks, in, out);
}
OCELOT_KERNEL_INLINE void decrypt_block(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out) {
    detail::crypt_block<false>(ks, in, out);
}

namespace detail {

OCELOT_KERNEL_INLINE void whiten(const uint8_t* in, const uint8_t* key, uint8_t* out) {
    store_be32(out, load_be32(in) ^ load_be32(key));
    store_be32(out + 4, load_be32(in + 4) ^ load_be32(key + 4));
}

}  // namespace detail

OCELOT_KERNEL_INLINE void encrypt_block(const DesxSchedule& ks, const uint8_t* in, uint8_t* out) {
    detail::whiten(in, ks.pre, out);
    detail::crypt_block<true>(ks.k, out, out);
    detail::whiten(out, ks.post, out);
}
OCELOT_KERNEL_INLINE void decrypt_block(const DesxSchedule& ks, const uint8_t* in, uint8_t* out) {
    detail::whiten(in, ks.post, out);
    detail::crypt_block<false>(ks.k, out, out);
    detail::whiten(out, ks.pre, out);
}

}  // namespace ocelot::des
