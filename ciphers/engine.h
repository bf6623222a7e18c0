// The block-cipher engine, BlockCipherOf<Policy>: one routine under all
// seven block ciphers, as HashOf<Policy> is under the four digests.
//
// It owns the length rule, runs the object's mode over the caller's bytes
// into the caller's room for the result, and hands the mode the object's
// chaining state by reference so a message may come in pieces. A cipher
// reaches it through its block policy (block_policy.h) and adds, in its own
// class, only its key rule and its key schedule.
#pragma once
#include <cstddef>
#include <cstdint>

#include "ciphers/block_policy.h"
#include "ciphers/cipher.h"
#include "ciphers/modes.h"

namespace ocelot {

// A cipher whose schedule picks its policy among several (RC5's round count)
// names them through with_policy; any BlockPolicy is a family of one. A
// family may choose by the call's length in bytes as well (IDEA: a call too
// short for its SIMD lanes).
template <class F>
concept PolicyFamily = requires(const typename F::Schedule& s) {
    F::with_policy(s, []<BlockPolicy>() {});
} || requires(const typename F::Schedule& s, size_t bytes) {
    F::with_policy(s, bytes, []<BlockPolicy>() {});
};

template <class P>
    requires BlockPolicy<P> || PolicyFamily<P>
class BlockCipherOf : public BlockCipher {
public:
    BlockCipherOf(ByteView key, int mode, ByteView iv)
        : BlockCipher(key, mode, iv),
          whole_blocks_(modes::with_mode(mode, [](auto m) { return decltype(m)::kWholeBlocks; })) {}

    // The length rule of the object's mode, for data of n bytes.
    CipherRefusal check_length(size_t n) const noexcept {
        return whole_blocks_ && n % kBlockBytes ? CipherRefusal::DataLength : CipherRefusal::None;
    }

    // in.size() bytes into out, which has as many; check_length has passed.
    // in and out may be the same bytes, but must not otherwise overlap.
    void encrypt(ByteView in, uint8_t* out) { run<true>(in, out); }
    void decrypt(ByteView in, uint8_t* out) { run<false>(in, out); }

protected:
    typename P::Schedule schedule_{};

private:
    bool whole_blocks_;   // the mode's length rule, looked up once

    template <class Run>
    void with_policy(size_t bytes, Run&& run) const {
        if constexpr (BlockPolicy<P>) run.template operator()<P>();
        else if constexpr (requires { P::with_policy(schedule_, bytes, run); }) P::with_policy(schedule_, bytes, run);
        else P::with_policy(schedule_, run);
    }

    // Kept out of line: inlined, the modes' code for every policy and mode
    // would sit in each call wrapper and slow down the small calls.
    template <bool Encrypting>
    [[gnu::noinline]] void run(ByteView in, uint8_t* out) {
        if (in.empty()) return;
        modes::with_mode(mode_, [&](auto mode) {
            using M = decltype(mode);
            with_policy(in.size(), [&]<BlockPolicy Q>() {
                if constexpr (Encrypting) M::template encrypt<Q>(schedule_, in.data(), out, in.size(), chain_);
                else M::template decrypt<Q>(schedule_, in.data(), out, in.size(), chain_);
            });
        });
    }
};

}  // namespace ocelot
