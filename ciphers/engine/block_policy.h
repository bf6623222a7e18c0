// What a 64-bit block cipher supplies to the modes: its block policy.
//
//   struct SomeCipherPolicy {
//       using Schedule = ...;                  // plain data, the expanded key
//       static constexpr size_t kLanes = 1;    // blocks the *_blocks functions do side by side (1 = none)
//       static void encrypt_block(const Schedule&, const uint8_t* in, uint8_t* out);   // one 8-byte block
//       static void decrypt_block(const Schedule&, const uint8_t* in, uint8_t* out);
//       // present when kLanes > 1: any number of blocks; in == out allowed
//       static void encrypt_blocks(const Schedule&, const uint8_t* in, uint8_t* out, size_t blocks);
//       static void decrypt_blocks(const Schedule&, const uint8_t* in, uint8_t* out, size_t blocks);
//       // optional: out = the encrypted blocks XOR data (CTR's keystream), in
//       // one pass; counters may be overwritten, data may be out
//       static void encrypt_blocks_xor(const Schedule&, uint8_t* counters, const uint8_t* data, uint8_t* out,
//                                      size_t blocks);
//       // optional, with kChainOverBytes (below): out = the decrypted blocks of
//       // in XOR data, in one pass; in may be out, data is apart from both
//       static void decrypt_blocks_xor(const Schedule&, const uint8_t* in, const uint8_t* data, uint8_t* out,
//                                      size_t blocks);
//   };
//
// The policy is all a cipher gives the modes; each mode is written once over
// it (mode_ecb.h, mode_cbc.h, mode_cfb64.h). The work that has no chain
// running through it (ECB, CBC decryption, CFB decryption once the keystream
// inputs are known) goes through the *_blocks functions, kLanes blocks at a
// time; CBC and CFB encryption, where each block waits for the one before,
// go one block at a time through encrypt_block.
//
// The *_block functions must accept in == out as well. Blocks are bytes in
// and bytes out: the byte order of the cipher's words is the policy's affair.
//
// A policy whose rounds the compiler can see may also give its block in
// registers, as the cipher's own words, so that CBC and CFB keep the
// chaining block and a group of lanes there instead of in bytes:
//
//   struct Registers {
//       using Block = ...;                                   // one block as the cipher's words
//       static constexpr size_t kLanes;                      // the L that runs fastest
//       static Block load(const uint8_t* p);                 // 8 bytes in, in the cipher's byte order
//       static void store(uint8_t* p, const Block& b);       // the exact inverse of load
//       static Block mix(const Block& x, const Block& y);    // x XOR y, which is XOR on the bytes
//       template <bool Encrypt, size_t L>                    // L blocks in place, one direction
//       static void crypt(const Schedule&, Block (&b)[L]);
//   };
//
// Any other policy gets a register form made of its block functions
// (LiftedRegisters below), so that CBC and CFB are still written only once.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

// kBlockBytes, and OCELOT_UNROLL_LANES and OCELOT_KERNEL_INLINE for the
// policies that run lanes side by side
#include "ciphers/util/words.h"

namespace ocelot {

// The chaining state of a stream, carried from call to call so that a
// message may come in pieces: the IV (after CBC, the last ciphertext block;
// in CFB and OFB, the register; in CTR, the next counter block) and the bytes
// of the current keystream block already used, 0..7 (CFB-64, OFB, CTR). This
// is all that ECB, CBC, CFB and OFB keep.
struct BlockChain {
    uint8_t iv[kBlockBytes] = {};
    int cfb_position = 0;
};

// What CTR keeps besides: its current keystream block, which of the counter
// block's bits count, and how many counter blocks it has used. An object
// keeps it apart from its BlockChain, after the key schedule, so that the
// modes every object runs find the chain and the schedule where they always
// were, next to the object's start.
struct CounterState {
    uint8_t keystream[kBlockBytes] = {};
    uint64_t counter_mask = 0;
    uint64_t counter_blocks_used = 0;
};

// A stream's whole state in one, for code that runs a mode outside an object;
// every mode takes it.
struct ChainingState : BlockChain, CounterState {};

template <class P>
concept BlockPolicy =
    requires(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
        { P::kLanes } -> std::convertible_to<size_t>;
        P::encrypt_block(s, in, out);
        P::decrypt_block(s, in, out);
    } &&
    (P::kLanes == 1 || requires(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
        P::encrypt_blocks(s, in, out, blocks);
        P::decrypt_blocks(s, in, out, blocks);
    });

namespace block {

// Blocks are XORed and copied as two 32-bit halves: every cipher here reads
// and writes its blocks as 32-bit words, and a wider load that spans two
// narrower stores could not take its bytes straight from the store buffer,
// which would put a stall on every chained block. Where a mode keeps a block
// in a local and the policy is inlined, the same access size everywhere lets
// the compiler keep the block in two registers.
inline uint32_t half(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void put_half(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// out = a XOR b over one block; out may be a or b.
inline void xor_into(uint8_t* out, const uint8_t* a, const uint8_t* b) {
    const uint32_t lo = half(a) ^ half(b), hi = half(a + 4) ^ half(b + 4);
    put_half(out, lo);
    put_half(out + 4, hi);
}

inline void copy(uint8_t* out, const uint8_t* in) {
    put_half(out, half(in));
    put_half(out + 4, half(in + 4));
}

// The policy's one-block and many-block functions in the direction Encrypt
// names.
template <bool Encrypt, class P>
OCELOT_KERNEL_INLINE void crypt_one(const typename P::Schedule& s, const uint8_t* in, uint8_t* out) {
    if constexpr (Encrypt) P::encrypt_block(s, in, out); else P::decrypt_block(s, in, out);
}

template <bool Encrypt, class P>
OCELOT_KERNEL_INLINE void crypt_many(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
    if constexpr (Encrypt) P::encrypt_blocks(s, in, out, blocks); else P::decrypt_blocks(s, in, out, blocks);
}

}  // namespace block

// Every block of in through the cipher, kLanes side by side where the
// policy has them. Inlined into every mode that uses it: ECB's and CTR's
// both reaching it would otherwise leave it out of line, a call more in
// every ECB call.
template <bool Encrypt, BlockPolicy P>
OCELOT_KERNEL_INLINE void crypt_each(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
    if constexpr (P::kLanes > 1) {
        block::crypt_many<Encrypt, P>(s, in, out, blocks);
    } else {
        for (; blocks > 0; --blocks, in += kBlockBytes, out += kBlockBytes) block::crypt_one<Encrypt, P>(s, in, out);
    }
}

// A policy whose kLanes is a large batch may name, as kTailLanes, the group
// the decrypting modes use for what is left after the batches, before they
// go one block at a time; its lifted register form passes it on.
template <class R>
inline constexpr size_t kTailLanesOf = 1;
template <class R>
    requires requires { R::kTailLanes; }
inline constexpr size_t kTailLanesOf<R> = R::kTailLanes;

// A policy may set kChainOverBytes: CBC's and CFB-64's decryption then run
// each group of kLanes (and of kTailLanes) from the input's bytes through its
// many-block functions and make the chaining XOR afterwards over the bytes,
// in loops the compiler widens, instead of copying the group in and out of
// its register form block by block. For a policy whose lanes are fast and
// whose group is large, those copies were a third of the time.
template <class P>
inline constexpr bool kChainOverBytes = false;
template <class P>
    requires requires { P::kChainOverBytes; }
inline constexpr bool kChainOverBytes<P> = P::kChainOverBytes;

// The register form of a policy that has only its block functions: a block
// is its 8 bytes, held as two 32-bit halves, and L of them side by side are
// the 8 * L contiguous bytes *_blocks works on in place.
template <BlockPolicy P>
struct LiftedRegisters {
    struct Block {
        uint32_t half[2];
    };
    static constexpr size_t kLanes = P::kLanes;
    static constexpr size_t kTailLanes = kTailLanesOf<P>;
    static Block load(const uint8_t* p) { return {{block::half(p), block::half(p + 4)}}; }
    static void store(uint8_t* p, const Block& b) {
        block::put_half(p, b.half[0]);
        block::put_half(p + 4, b.half[1]);
    }
    static Block mix(const Block& x, const Block& y) { return {{x.half[0] ^ y.half[0], x.half[1] ^ y.half[1]}}; }

    // Inlined as a policy's own register form is: CBC's, CFB-64's, CFB-8's
    // and CFB-1's decryption all reach it, and out of line it would cost each
    // group of lanes a call.
    template <bool Encrypt, size_t L>
    OCELOT_KERNEL_INLINE static void crypt(const typename P::Schedule& s, Block (&b)[L]) {
        auto* bytes = reinterpret_cast<uint8_t*>(b);
        if constexpr (L == 1) block::crypt_one<Encrypt, P>(s, bytes, bytes);
        else block::crypt_many<Encrypt, P>(s, bytes, bytes, L);
    }
};

namespace detail {
template <class P>
struct RegistersOf {
    using type = LiftedRegisters<P>;
};
template <class P>
    requires requires { typename P::Registers; }
struct RegistersOf<P> {
    using type = typename P::Registers;
};
}  // namespace detail

// The register form CBC and CFB run on: the policy's own, or its lifted one.
template <BlockPolicy P>
using RegistersOf = typename detail::RegistersOf<P>::type;

namespace detail {
template <class P>
struct ChainRegistersOf {
    using type = typename RegistersOf<P>::type;
};
template <class P>
    requires requires { typename P::ChainRegisters; }
struct ChainRegistersOf<P> {
    using type = typename P::ChainRegisters;
};
}  // namespace detail

// The register form CBC and CFB encryption chain in, one block at a time: a
// policy may give one of its own for that alone (ChainRegisters), when the
// form that suits its parallel directions is not the one that keeps the chain
// short.
template <BlockPolicy P>
using ChainRegistersOf = typename detail::ChainRegistersOf<P>::type;

}  // namespace ocelot
