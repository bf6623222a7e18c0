// Cipher block chaining. Afterwards the IV holds the last ciphertext block,
// in both directions, so a message split across calls chains on exactly as
// if it had come in one piece.
//
// Written over the policy's register form (block_policy.h): encrypting is one
// long dependency chain, block after block, so the chaining value must not
// take a detour through memory on its way from one block to the next;
// decrypting has no such chain and runs kLanes blocks side by side.
#pragma once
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
        typename R::Block c = R::load(chain.iv);
        size_t blocks = n / kBlockBytes;
        // A policy may take whole passes of its lanes from memory to memory,
        // the chaining XOR with them, instead of block by block through its
        // register form.
        if constexpr (requires { P::cbc_decrypt_passes(s, chain.iv, in, out, blocks); }) {
            if (blocks >= R::kLanes) [[unlikely]] {
                const size_t done = P::cbc_decrypt_passes(s, chain.iv, in, out, blocks);
                in += done * kBlockBytes;
                out += done * kBlockBytes;
                blocks -= done;
                c = R::load(chain.iv);
            }
        }
        decrypt_groups<P, R::kLanes>(s, in, out, blocks, c);
        if constexpr (kTailLanesOf<R> > 1 && kTailLanesOf<R> < R::kLanes)
            decrypt_groups<P, kTailLanesOf<R>>(s, in, out, blocks, c);
        decrypt_groups<P, 1>(s, in, out, blocks, c);
        R::store(chain.iv, c);
    }

private:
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
