// Cipher feedback with 8-bit segments: each byte is masked with the first
// byte of the encrypted register, and the register then shifts one byte
// along and takes that byte's ciphertext at its end. Every byte is whole in
// itself, so the register (in the IV) is all a split message carries over.
//
// Encrypting is a chain of one block per byte, kept in registers: the shift
// register is a 64-bit word, and only its conversion to the policy's block
// goes through bytes, which the compiler turns into register moves.
// Decrypting knows every register up front (windows of eight bytes sliding
// over the IV and then the ciphertext) and encrypts kLanes of them side by
// side.
#pragma once
#include <bit>
#include <cstring>

#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

namespace shift {

// The register's eight bytes as a word whose lowest byte is the register's
// first, on any host.
inline uint64_t load_bytes(const uint8_t* p) { return words::load_le64(p); }
inline void store_bytes(uint8_t* p, uint64_t v) { words::store_le64(p, v); }

}  // namespace shift

struct Cfb8 {
    static constexpr bool kWholeBlocks = false;

    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        using R = ChainRegistersOf<P>;
        using Block = typename R::Block;
        uint64_t reg = shift::load_bytes(chain.iv);
        for (; n > 0; --n) {
            uint8_t bytes[kBlockBytes];
            shift::store_bytes(bytes, reg);
            Block k[1] = {R::load(bytes)};
            R::template crypt<true>(s, k);
            R::store(bytes, k[0]);
            const auto c = static_cast<uint8_t>(*in++ ^ bytes[0]);
            *out++ = c;
            reg = (reg >> 8) | (static_cast<uint64_t>(c) << 56);
        }
        shift::store_bytes(chain.iv, reg);
    }

    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        using R = RegistersOf<P>;
        decrypt_groups<P, R::kLanes>(s, in, out, n, chain.iv);
        if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes)
            decrypt_groups<P, kTailLanesOf<R>>(s, in, out, n, chain.iv);
        decrypt_groups<P, 1>(s, in, out, n, chain.iv);
    }

private:
    // L bytes at a time: the register then the group's ciphertext side by
    // side in one buffer, whose L windows of eight bytes are the registers;
    // the ciphertext is copied in before any plaintext is stored, which keeps
    // in == out working.
    template <BlockPolicy P, size_t L>
    static void decrypt_groups(const typename P::Schedule& s, const uint8_t*& in, uint8_t*& out, size_t& n,
                               uint8_t* reg) {
        using R = RegistersOf<P>;
        using Block = typename R::Block;
        for (; n >= L; n -= L, in += L, out += L) {
            uint8_t window[kBlockBytes + L];
            std::memcpy(window, reg, kBlockBytes);
            std::memcpy(window + kBlockBytes, in, L);
            Block k[L];
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) k[i] = R::load(window + i);
            R::template crypt<true>(s, k);
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) {
                uint8_t bytes[kBlockBytes];
                R::store(bytes, k[i]);
                out[i] = static_cast<uint8_t>(window[kBlockBytes + i] ^ bytes[0]);
            }
            std::memcpy(reg, window + L, kBlockBytes);
        }
    }
};

}  // namespace ocelot::modes
