// 64-bit cipher feedback over any length. The shift register lives in the
// IV and the position in it (0..7) beside it, both carried across calls. The
// register is encrypted (always the forward cipher, in both directions)
// whenever the position is 0 and a byte is to be masked; each ciphertext byte
// then replaces the register byte it was masked with. Split anywhere, a
// message gives the bytes it gives in one piece.
//
// Whole blocks met at position 0 are the same thing eight bytes at a time:
// the register becomes the ciphertext block, so the next keystream block is
// that ciphertext encrypted. Only the bytes before the first and after the
// last whole block go the byte-wise way. Encrypting whole blocks is one
// chain kept in registers; decrypting knows every keystream input up front
// (the register, then the ciphertext) and runs kLanes blocks side by side.
#pragma once
#include <cstring>
#include <type_traits>

#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

struct Cfb64 {
    static constexpr bool kWholeBlocks = false;

    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        run<P, true>(s, in, out, n, chain);
    }

    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        run<P, false>(s, in, out, n, chain);
    }

private:
    template <BlockPolicy P, bool Encrypt>
    static void run(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain& chain) {
        using R = std::conditional_t<Encrypt, ChainRegistersOf<P>, RegistersOf<P>>;
        using Block = typename R::Block;
        uint8_t* reg = chain.iv;
        size_t p = static_cast<size_t>(chain.cfb_position) & (kBlockBytes - 1);
        auto one_byte = [&](uint8_t x) -> uint8_t {
            if (p == 0) P::encrypt_block(s, reg, reg);
            const auto y = static_cast<uint8_t>(x ^ reg[p]);
            reg[p] = Encrypt ? y : x;
            p = (p + 1) & (kBlockBytes - 1);
            return y;
        };

        for (; n > 0 && p != 0; --n) *out++ = one_byte(*in++);
        if constexpr (!Encrypt && kChainOverBytes<P>) {
            if (n >= kTailLanesOf<R> * kBlockBytes) decrypt_bytes_groups<P>(s, in, out, n, reg);
        }
        // As in CBC's decryption, a policy may take whole passes of its
        // lanes from memory to memory.
        if constexpr (!Encrypt && requires { P::cfb_decrypt_passes(s, reg, in, out, n); }) {
            if (n >= R::kLanes * kBlockBytes) [[unlikely]] {
                const size_t done = P::cfb_decrypt_passes(s, reg, in, out, n / kBlockBytes);
                in += done * kBlockBytes;
                out += done * kBlockBytes;
                n -= done * kBlockBytes;
            }
        }
        if (n >= kBlockBytes) {
            Block c = R::load(reg);
            if constexpr (Encrypt) {
                for (; n >= kBlockBytes; n -= kBlockBytes, in += kBlockBytes, out += kBlockBytes) {
                    Block ks[1] = {c};
                    R::template crypt<true>(s, ks);
                    c = R::mix(R::load(in), ks[0]);
                    R::store(out, c);
                }
            } else {
                if constexpr (!kChainOverBytes<P>) {
                    decrypt_groups<P, R::kLanes>(s, in, out, n, c);
                    if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes)
                        decrypt_groups<P, kTailLanesOf<R>>(s, in, out, n, c);
                }
                decrypt_groups<P, 1>(s, in, out, n, c);
            }
            R::store(reg, c);
        }
        for (; n > 0; --n) *out++ = one_byte(*in++);
        chain.cfb_position = static_cast<int>(p);
    }

    // kChainOverBytes: the keystream inputs of a group (the register, then
    // all but the group's last ciphertext block) are copied aside and
    // encrypted there, the last block becomes the register, and the
    // keystream is XORed in afterwards.
    // Out of line, as CBC's.
    template <BlockPolicy P>
    [[gnu::noinline]] static void decrypt_bytes_groups(const typename P::Schedule& s, const uint8_t*& in,
                                                       uint8_t*& out, size_t& n, uint8_t* reg) {
        using R = RegistersOf<P>;
        decrypt_bytes<P, R::kLanes>(s, in, out, n, reg);
        if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes)
            decrypt_bytes<P, kTailLanesOf<R>>(s, in, out, n, reg);
    }

    template <BlockPolicy P, size_t L>
    static void decrypt_bytes(const typename P::Schedule& s, const uint8_t*& in, uint8_t*& out, size_t& n,
                              uint8_t* reg) {
        // Locals, not the references, as in CBC's.
        constexpr size_t kBytes = L * kBlockBytes;
        const uint8_t* i_ = in;
        uint8_t* o_ = out;
        size_t left = n;
        for (; left >= kBytes; left -= kBytes, i_ += kBytes, o_ += kBytes) {
            alignas(16) uint8_t ks[kBytes];
            std::memcpy(ks, reg, kBlockBytes);
            std::memcpy(ks + kBlockBytes, i_, kBytes - kBlockBytes);
            std::memcpy(reg, i_ + kBytes - kBlockBytes, kBlockBytes);
            if constexpr (requires { P::encrypt_blocks_xor(s, ks, i_, o_, L); }) {
                // The keystream XORed in on the lanes' way out, as in CTR.
                P::encrypt_blocks_xor(s, ks, i_, o_, L);
            } else {
                P::encrypt_blocks(s, ks, ks, L);
                // in == out is allowed, so in and out may be the same bytes
                // but each byte is read before it is written.
                for (size_t i = 0; i < kBytes; ++i) o_[i] = static_cast<uint8_t>(i_[i] ^ ks[i]);
            }
        }
        in = i_, out = o_, n = left;
    }

    // Decryption's keystream inputs are all known up front (the register,
    // then the ciphertext): groups of L blocks of keystream are made together.
    template <BlockPolicy P, size_t L>
    static void decrypt_groups(const typename P::Schedule& s, const uint8_t*& in, uint8_t*& out, size_t& n,
                               typename RegistersOf<P>::Block& c) {
        using R = RegistersOf<P>;
        using Block = typename R::Block;
        for (; n >= L * kBlockBytes; n -= L * kBlockBytes, in += L * kBlockBytes, out += L * kBlockBytes) {
            Block ct[L], ks[L];
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) ct[i] = R::load(in + i * kBlockBytes);
            ks[0] = c;
            OCELOT_UNROLL_LANES
            for (size_t i = 1; i < L; ++i) ks[i] = ct[i - 1];
            R::template crypt<true>(s, ks);
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) R::store(out + i * kBlockBytes, R::mix(ct[i], ks[i]));
            c = ct[L - 1];
        }
    }
};

}  // namespace ocelot::modes
