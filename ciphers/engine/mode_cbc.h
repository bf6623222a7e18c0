// Cipher block chaining. Afterwards the IV holds the last ciphertext block,
// in both directions, so a message split across calls chains on exactly as
// if it had come in one piece.
//
// Written over the policy's register form (block_policy.h): encrypting is one
// long dependency chain, block after block, so the chaining value must not
// take a detour through memory on its way from one block to the next;
// decrypting has no such chain and runs kLanes blocks side by side.
#pragma once
#include <cstring>

#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

struct Cbc {
    static constexpr bool kWholeBlocks = true;

    // n a multiple of 8 (the bytes of a partial block are left alone).
    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        using R = ChainRegistersOf<P>;
        using Block = typename R::Block;
        Block c = R::load(chain.iv);
        if constexpr (requires { R::kLoadAhead; }) {
            // A register form whose load is long work (DES's initial
            // permutation) has the next plaintext block loaded a block ahead.
            // Loaded after the rounds, that work reaches the processor only as
            // the rounds end and takes execution slots from the next block's
            // rounds, on the chain; a block ahead it runs beside this block's
            // rounds instead. The other forms keep the register it would hold.
            // It is read before this block's ciphertext is stored, which
            // in == out (the only overlap allowed) leaves alone.
            size_t blocks = n / kBlockBytes;
            if (blocks == 0) return;
            Block next = R::load(in);
            for (; blocks > 0; --blocks, in += kBlockBytes, out += kBlockBytes) {
                Block b[1] = {R::mix(next, c)};
                if (blocks > 1) next = R::load(in + kBlockBytes);
                R::template crypt<true>(s, b);
                c = b[0];
                R::store(out, c);
            }
        } else {
            for (size_t blocks = n / kBlockBytes; blocks > 0; --blocks, in += kBlockBytes, out += kBlockBytes) {
                Block b[1] = {R::mix(R::load(in), c)};
                R::template crypt<true>(s, b);
                c = b[0];
                R::store(out, c);
            }
        }
        R::store(chain.iv, c);
    }

    // Every ciphertext block of a group is loaded before any plaintext is
    // stored, and the last one is carried over, which keeps in == out working.
    // Groups of kLanes, then of the register form's tail size, then singly.
    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        using R = RegistersOf<P>;
        size_t blocks = n / kBlockBytes;
        if constexpr (kChainOverBytes<P>) {
            if (blocks >= kTailLanesOf<R>) decrypt_bytes_groups<P>(s, in, out, blocks, chain.iv);
        }
        // A policy may take whole passes of its lanes from memory to memory,
        // the chaining XOR with them, instead of block by block through its
        // register form.
        if constexpr (requires { P::cbc_decrypt_passes(s, chain.iv, in, out, blocks); }) {
            if (blocks >= R::kLanes) [[unlikely]] {
                const size_t done = P::cbc_decrypt_passes(s, chain.iv, in, out, blocks);
                in += done * kBlockBytes;
                out += done * kBlockBytes;
                blocks -= done;
            }
        }
        typename R::Block c = R::load(chain.iv);
        if constexpr (!kChainOverBytes<P>) {
            decrypt_groups<P, R::kLanes>(s, in, out, blocks, c);
            if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes)
                decrypt_groups<P, kTailLanesOf<R>>(s, in, out, blocks, c);
        }
        decrypt_groups<P, 1>(s, in, out, blocks, c);
        R::store(chain.iv, c);
    }

private:
    // kChainOverBytes: the group's previous ciphertext blocks (the IV, then
    // all but its last block) are copied aside before the group is decrypted
    // straight into out, which keeps in == out working.
    // Out of line: the groups' room on the stack and their registers stay
    // out of the frame of a call of a block or two.
    template <BlockPolicy P>
    [[gnu::noinline]] static void decrypt_bytes_groups(const typename P::Schedule& s, const uint8_t*& in,
                                                       uint8_t*& out, size_t& blocks, uint8_t* iv) {
        using R = RegistersOf<P>;
        decrypt_bytes<P, R::kLanes>(s, in, out, blocks, iv);
        if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes)
            decrypt_bytes<P, kTailLanesOf<R>>(s, in, out, blocks, iv);
    }

    template <BlockPolicy P, size_t L>
    static void decrypt_bytes(const typename P::Schedule& s, const uint8_t*& in, uint8_t*& out, size_t& blocks,
                              uint8_t* iv) {
        // Locals, not the references: a store through a byte pointer may
        // change any of them as far as the compiler knows, which would keep
        // it from widening the loop.
        constexpr size_t kBytes = L * kBlockBytes;
        const uint8_t* i_ = in;
        uint8_t* o_ = out;
        size_t left = blocks;
        for (; left >= L; left -= L, i_ += kBytes, o_ += kBytes) {
            alignas(16) uint8_t prev[kBytes];
            std::memcpy(prev, iv, kBlockBytes);
            std::memcpy(prev + kBlockBytes, i_, kBytes - kBlockBytes);
            std::memcpy(iv, i_ + kBytes - kBlockBytes, kBlockBytes);
            if constexpr (requires { P::decrypt_blocks_xor(s, i_, prev, o_, L); }) {
                // The chaining XOR made on the lanes' way out.
                P::decrypt_blocks_xor(s, i_, prev, o_, L);
            } else {
                P::decrypt_blocks(s, i_, o_, L);
                for (size_t i = 0; i < kBytes; ++i) o_[i] ^= prev[i];
            }
        }
        in = i_, out = o_, blocks = left;
    }

    template <BlockPolicy P, size_t L>
    static void decrypt_groups(const typename P::Schedule& s, const uint8_t*& in, uint8_t*& out, size_t& blocks,
                               typename RegistersOf<P>::Block& c) {
        using R = RegistersOf<P>;
        using Block = typename R::Block;
        for (; blocks >= L; blocks -= L, in += L * kBlockBytes, out += L * kBlockBytes) {
            Block ct[L], pt[L];
            OCELOT_UNROLL_LANES
            for (size_t i = 0; i < L; ++i) pt[i] = ct[i] = R::load(in + i * kBlockBytes);
            R::template crypt<false>(s, pt);
            R::store(out, R::mix(pt[0], c));
            OCELOT_UNROLL_LANES
            for (size_t i = 1; i < L; ++i) R::store(out + i * kBlockBytes, R::mix(pt[i], ct[i - 1]));
            c = ct[L - 1];
        }
    }
};

}  // namespace ocelot::modes
