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
#include <cstring>
#include <type_traits>

#include "ciphers/engine/block_policy.h"
#include "ciphers/engine/cipher.h"
#include "ciphers/engine/modes.h"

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
    BlockCipherOf(ByteView key, int mode, ByteView iv) : BlockCipher(key, mode, iv) { set_run(modes::run_of(mode)); }

    // The length rule of the object's mode, for data of n bytes; in CTR, also
    // whether the counter has the blocks for them. The state that rule reads
    // changes only in a call, so it holds until the next one. The counter's
    // test is out of line among the code seldom run: only the object layer's
    // CTR reaches it, and inline it would stand in every other mode's path.
    CipherRefusal check_length(size_t n) const noexcept {
        if (whole_blocks_ && n % kBlockBytes) return CipherRefusal::DataLength;
        if (run_ == modes::Run::Ctr) [[unlikely]] return check_counter(n);
        return CipherRefusal::None;
    }

    // The object layer's wider choice, on an object made in ECB (whose
    // constructor reads no IV): the mode and its setting, checked by the
    // caller (segment_bits 1, 8 or 64 in CFB; an IV of 8 bytes, or in
    // OpenPGP of 8 to encrypt or 10 to decrypt; in CTR, the initial counter
    // block and how many of its last bytes count, 1..8). OpenPGP gives its
    // prefix and its IV.
    struct ModeSetup {
        int mode;
        int segment_bits = 64;
        ByteView iv;
        size_t counter_bytes = 0;
    };
    void start_mode(const ModeSetup& m, uint8_t* prefix, uint8_t* plain_iv) {
        mode_ = m.mode;
        set_run(modes::run_of(m.mode, m.segment_bits));
        chain_ = BlockChain{};
        if (m.mode == CTR) {
            modes::Ctr::start(chain_, counter_, m.iv.data(), m.counter_bytes);
        } else if (m.mode == OPENPGP) {
            with_policy(kBlockBytes, [&]<BlockPolicy Q>() {
                if (m.iv.size() == kBlockBytes) {
                    std::memcpy(plain_iv, m.iv.data(), kBlockBytes);
                    modes::OpenPgp::start_encrypting<Q>(schedule_, m.iv.data(), prefix, chain_);
                } else {
                    std::memcpy(prefix, m.iv.data(), modes::OpenPgp::kPrefixBytes);
                    modes::OpenPgp::start_decrypting<Q>(schedule_, m.iv.data(), plain_iv, chain_);
                }
            });
        } else if (m.mode != ECB) {
            std::memcpy(chain_.iv, m.iv.data(), kBlockBytes);
        }
    }

    // in.size() bytes into out, which has as many; check_length has passed.
    // in and out may be the same bytes, but must not otherwise overlap.
    void encrypt(ByteView in, uint8_t* out) { run<true>(in, out); }
    void decrypt(ByteView in, uint8_t* out) { run<false>(in, out); }

protected:
    typename P::Schedule schedule_{};

private:
    bool whole_blocks_ = true;   // the mode's length rule, looked up once
    modes::Run run_ = modes::Run::Ecb;
    CounterState counter_;       // CTR's, behind everything the other modes use

    [[gnu::cold, gnu::noinline]] CipherRefusal check_counter(size_t n) const noexcept {
        return modes::Ctr::fits(chain_, counter_, n) ? CipherRefusal::None : CipherRefusal::CounterWrap;
    }

    void set_run(modes::Run run) {
        run_ = run;
        whole_blocks_ = modes::with_mode(run, [](auto m) { return decltype(m)::kWholeBlocks; });
    }

    template <class Run>
    void with_policy(size_t bytes, Run&& run) const {
        if constexpr (BlockPolicy<P>) run.template operator()<P>();
        else if constexpr (requires { P::with_policy(schedule_, bytes, run); }) P::with_policy(schedule_, bytes, run);
        else P::with_policy(schedule_, run);
    }

    // Kept out of line: inlined, the modes' code for every policy and mode
    // would sit in each call wrapper and slow down the small calls. The
    // flat module's three modes are told apart by the mode number alone, as
    // the flat module always has; whatever else the object layer may have
    // chosen (CFB of 8 or 1 bits, OFB, CTR) is decided out of line, so that
    // none of it stands in the flat module's way. Each mode's code is reached
    // from one place only: a second would leave the compiler weighing it as
    // shared, and its lanes' loops no longer inlined.
    template <bool Encrypting>
    [[gnu::noinline]] void run(ByteView in, uint8_t* out) {
        if (in.empty()) return;
        switch (mode_) {
        case ECB: return run_flat<Encrypting, modes::Ecb>(in, out);
        case CBC: return run_flat<Encrypting, modes::Cbc>(in, out);
        case CFB:
        case OPENPGP:   // CFB-64 once its prefix is made
            if (run_ == modes::Run::Cfb64) [[likely]] return run_flat<Encrypting, modes::Cfb64>(in, out);
            break;
        default: break;
        }
        run_object_mode<Encrypting>(in, out);
    }

    template <bool Encrypting>
    [[gnu::noinline]] void run_object_mode(ByteView in, uint8_t* out) {
        modes::with_object_mode(run_, [&](auto mode) { run_in<Encrypting, decltype(mode)>(in, out); });
    }

    // Decryption in each flat mode in a function of its own. CBC's and CFB's
    // decryption run lanes, and inlined into run() beside each other they
    // shared one function's registers: how the compiler allocated them for
    // one (Blowfish's CBC decryption) moved with what the others held.
    // Encryption is a chain in CBC and CFB and stays inline, so that a small
    // call pays no call more.
    template <bool Encrypting, class M>
    void run_flat(ByteView in, uint8_t* out) {
        if constexpr (Encrypting) run_in<true, M>(in, out);
        else run_decryption<M>(in, out);
    }

    template <class M>
    [[gnu::noinline]] void run_decryption(ByteView in, uint8_t* out) {
        run_in<false, M>(in, out);
    }

    template <bool Encrypting, class M>
    void run_in(ByteView in, uint8_t* out) {
        with_policy(in.size(), [&]<BlockPolicy Q>() {
            if constexpr (std::is_same_v<M, modes::Ctr>) {
                if constexpr (Encrypting) M::template encrypt<Q>(schedule_, in.data(), out, in.size(), chain_, counter_);
                else M::template decrypt<Q>(schedule_, in.data(), out, in.size(), chain_, counter_);
            } else {
                if constexpr (Encrypting) M::template encrypt<Q>(schedule_, in.data(), out, in.size(), chain_);
                else M::template decrypt<Q>(schedule_, in.data(), out, in.size(), chain_);
            }
        });
    }
};

}  // namespace ocelot
