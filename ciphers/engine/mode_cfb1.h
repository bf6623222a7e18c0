// Cipher feedback with 1-bit segments, over byte data: each byte is eight
// segments, its most significant bit first. A bit is masked with the first
// bit of the encrypted register, and the register then shifts one bit along
// and takes that bit's ciphertext at its end. Bytes are whole in themselves,
// so the register (in the IV) is all a split message carries over.
//
// The register is a 64-bit word whose most significant bit is the first of
// the block. Encrypting is a chain of one block per bit, kept in registers;
// decrypting knows every register up front (64-bit windows sliding over the
// IV and then the ciphertext's bits) and encrypts kLanes of them side by side.
#pragma once
#include <bit>
#include <cstring>

#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

struct Cfb1 {
    static constexpr bool kWholeBlocks = false;

    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        using R = ChainRegistersOf<P>;
        using Block = typename R::Block;
        uint64_t reg = load_be(chain.iv);
        for (; n > 0; --n) {
            const unsigned x = *in++;
            unsigned y = 0;
            for (int bit = 7; bit >= 0; --bit) {
                uint8_t bytes[kBlockBytes];
                store_be(bytes, reg);
                Block k[1] = {R::load(bytes)};
                R::template crypt<true>(s, k);
                R::store(bytes, k[0]);
                const unsigned c = ((x >> bit) ^ (bytes[0] >> 7)) & 1u;
                y |= c << bit;
                reg = (reg << 1) | c;
            }
            *out++ = static_cast<uint8_t>(y);
        }
        store_be(chain.iv, reg);
    }

    // Bit i of the data, counted from the first byte's most significant bit,
    // is decrypted with the register that the IV and the ciphertext's bits
    // before i make; groups of L such registers are encrypted together. A
    // plaintext byte is stored only once all its bits are done, and its
    // ciphertext byte was read when its first bit's register was made, which
    // keeps in == out working.
    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        using R = RegistersOf<P>;
        Bits b{in, out, n * 8, 0, load_be(chain.iv), 0, 0};
        decrypt_groups<P, R::kLanes>(s, b);
        if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes) decrypt_groups<P, kTailLanesOf<R>>(s, b);
        decrypt_groups<P, 1>(s, b);
        store_be(chain.iv, b.reg);
    }

private:
    static uint64_t load_be(const uint8_t* p) { return words::load_be64(p); }
    static void store_be(uint8_t* p, uint64_t v) { words::store_be64(p, v); }

    // Where a decryption is: bits done of all, the register for the next
    // bit, the ciphertext byte the next bit is in and the plaintext bits of
    // that byte made so far.
    struct Bits {
        const uint8_t* in;
        uint8_t* out;
        size_t total;
        size_t done;
        uint64_t reg;
        unsigned cipher_byte;
        unsigned plain_byte;
    };

    template <BlockPolicy P, size_t L>
    static void decrypt_groups(const typename P::Schedule& s, Bits& b) {
        using R = RegistersOf<P>;
        using Block = typename R::Block;
        for (; b.total - b.done >= L; b.done += L) {
            Block k[L];
            unsigned c[L];
            uint64_t reg = b.reg;
            for (size_t i = 0; i < L; ++i) {
                const size_t at = b.done + i;
                if ((at & 7) == 0) b.cipher_byte = b.in[at >> 3];
                uint8_t bytes[kBlockBytes];
                store_be(bytes, reg);
                k[i] = R::load(bytes);
                c[i] = (b.cipher_byte >> (7 - (at & 7))) & 1u;
                reg = (reg << 1) | c[i];
            }
            b.reg = reg;
            R::template crypt<true>(s, k);
            for (size_t i = 0; i < L; ++i) {
                const size_t at = b.done + i;
                uint8_t bytes[kBlockBytes];
                R::store(bytes, k[i]);
                b.plain_byte |= ((c[i] ^ (bytes[0] >> 7)) & 1u) << (7 - (at & 7));
                if ((at & 7) == 7) {
                    b.out[at >> 3] = static_cast<uint8_t>(b.plain_byte);
                    b.plain_byte = 0;
                }
            }
        }
    }
};

}  // namespace ocelot::modes
