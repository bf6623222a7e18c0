// Counter mode. The counter block is a nonce followed by a big-endian
// counter filling the rest of the block; the IV holds the next counter block,
// and the keystream of the current one waits beside it with the position in
// it (0..7), so a message split anywhere gives the bytes it gives in one
// piece. Encrypting and decrypting are the same thing.
//
// A counter of c bytes gives 2^(8c) blocks before the keystream would repeat
// (the counter wraps within its own bytes and never carries into the nonce).
// A call that would need more is refused as a whole by fits(), before anything
// is used, so the state stays as it was and still refuses the same call.
//
// No block waits for another: counter blocks are made a batch at a time and
// encrypted through the policy's many-block path, as ECB's are; a policy
// whose lanes can make the counter blocks in their own registers
// (encrypt_counter_passes) is given each pass's first block instead.
#pragma once
#include <bit>
#include <cstring>

#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

namespace ctr {

using words::load_be64;
using words::store_be64;

// count counter blocks from counter on (the bits of mask count, the rest is
// the nonce) into blocks; counter is left at the one after them.
//
// The counter's last byte is the block's last, so within a run of blocks
// that leaves the other bytes alone each block is the run's first with that
// byte raised: an add on the word as memory holds it, which carries no chain
// from block to block and which the compiler runs several blocks to a store.
OCELOT_KERNEL_INLINE void make_counters(uint64_t& counter, uint64_t mask, uint8_t* blocks, size_t count) {
    const uint64_t nonce = counter & ~mask;
    constexpr uint64_t kLastByte = std::endian::native == std::endian::little ? uint64_t{1} << 56 : 1;
    while (count > 0) {
        const size_t left_in_run = 256 - static_cast<size_t>(counter & 0xFF);
        const size_t run = count < left_in_run ? count : left_in_run;
        uint64_t first;
        store_be64(reinterpret_cast<uint8_t*>(&first), counter);
        for (size_t i = 0; i < run; ++i) {
            const uint64_t word = first + i * kLastByte;
            std::memcpy(blocks + i * kBlockBytes, &word, sizeof word);
        }
        counter = nonce | ((counter + run) & mask);
        blocks += run * kBlockBytes;
        count -= run;
    }
}

// out = in XOR ks over whole blocks; out may be in.
OCELOT_KERNEL_INLINE void xor_blocks(uint8_t* out, const uint8_t* in, const uint8_t* ks, size_t blocks) {
    for (size_t i = 0; i < blocks * kBlockBytes; i += kBlockBytes) {
        uint64_t a, b;
        std::memcpy(&a, in + i, sizeof a);
        std::memcpy(&b, ks + i, sizeof b);
        a ^= b;
        std::memcpy(out + i, &a, sizeof a);
    }
}

// The two loops around the cipher's batch, compiled for AVX2 too
// (mode_ctr.cpp): beside the fastest ciphers' batches they are not a small
// share of the work, and AVX2 does them in steps twice as wide.
struct Kernels {
    void (*make_counters)(uint64_t& counter, uint64_t mask, uint8_t* blocks, size_t count);
    void (*xor_blocks)(uint8_t* out, const uint8_t* in, const uint8_t* ks, size_t blocks);
};
const Kernels& kernels();

}  // namespace ctr

struct Ctr {
    static constexpr bool kWholeBlocks = false;

    // The state for a counter of counter_bytes (1..8) at the end of the
    // 8-byte initial counter block.
    static void start(BlockChain& chain, CounterState& counter, const uint8_t* initial_block, size_t counter_bytes) {
        std::memcpy(chain.iv, initial_block, kBlockBytes);
        chain.cfb_position = 0;
        counter = CounterState{};
        counter.counter_mask = counter_bytes >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * counter_bytes)) - 1;
    }
    // Each of these takes the stream's chain and its counter apart, as an
    // object keeps them, or together, as a ChainingState holds them.
    static void start(ChainingState& state, const uint8_t* initial_block, size_t counter_bytes) {
        start(state, state, initial_block, counter_bytes);
    }

    // Whether n more bytes keep within the counter's blocks.
    static bool fits(const BlockChain& chain, const CounterState& counter, size_t n) {
        const uint64_t k = blocks_needed(chain, n);
        const uint64_t last = counter.counter_mask;   // the index of the last block the counter has
        return k == 0 || (counter.counter_blocks_used <= last && k - 1 <= last - counter.counter_blocks_used);
    }

    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain& chain,
                        CounterState& counter) {
        run<P>(s, in, out, n, chain, counter);
    }

    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain& chain,
                        CounterState& counter) {
        run<P>(s, in, out, n, chain, counter);
    }

    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        ChainingState& state) {
        run<P>(s, in, out, n, state, state);
    }

    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        ChainingState& state) {
        run<P>(s, in, out, n, state, state);
    }

private:
    // Counter blocks made and encrypted at a time: a multiple of the widest
    // many-block path's batch (DES's bitsliced 256), small enough for the
    // stack and for the level-1 cache.
    static constexpr size_t kBatch = 512;

    // The policy's passes with counter blocks of their own making, over the
    // runs of the counter's last byte (within one, a block is the run's
    // first with that byte raised); a pass that would cross into the next
    // run is made in memory, in room, and goes through encrypt_blocks_xor.
    // Returns the blocks done: all whole passes of blocks, or fewer where the
    // policy's lanes do not run (the caller makes the rest in memory).
    template <BlockPolicy P>
    static size_t counter_passes(const typename P::Schedule& s, uint64_t& counter, uint64_t mask, const uint8_t* in,
                                 uint8_t* out, size_t blocks, uint8_t* room) {
        constexpr size_t kPass = P::kCounterPass;
        const uint64_t nonce = counter & ~mask;
        size_t done = 0;
        while (blocks - done >= kPass) {
            const size_t left_in_run = 256 - static_cast<size_t>(counter & 0xFF);
            const size_t passes = (blocks - done < left_in_run ? blocks - done : left_in_run) / kPass;
            if (passes == 0) {
                ctr::make_counters(counter, mask, room, kPass);
                P::encrypt_blocks_xor(s, room, in + done * kBlockBytes, out + done * kBlockBytes, kPass);
                done += kPass;
                continue;
            }
            uint8_t first[kBlockBytes];
            ctr::store_be64(first, counter);
            if (P::encrypt_counter_passes(s, first, in + done * kBlockBytes, out + done * kBlockBytes, passes) == 0)
                break;
            counter = nonce | ((counter + passes * kPass) & mask);
            done += passes * kPass;
        }
        return done;
    }

    static uint64_t blocks_needed(const BlockChain& chain, size_t n) {
        const size_t p = static_cast<size_t>(chain.cfb_position) & (kBlockBytes - 1);
        const size_t left = p == 0 ? 0 : kBlockBytes - p;
        return n <= left ? 0 : (n - left + kBlockBytes - 1) / kBlockBytes;
    }

    template <BlockPolicy P>
    static void run(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain& chain,
                    CounterState& state) {
        size_t p = static_cast<size_t>(chain.cfb_position) & (kBlockBytes - 1);
        for (; n > 0 && p != 0; --n, p = (p + 1) & (kBlockBytes - 1)) *out++ = static_cast<uint8_t>(*in++ ^ state.keystream[p]);

        uint64_t counter = ctr::load_be64(chain.iv);
        const uint64_t mask = state.counter_mask;
        uint64_t made = 0;
        alignas(16) uint8_t ks[kBatch * kBlockBytes];
        while (n >= kBlockBytes) {
            const size_t blocks = n / kBlockBytes < kBatch ? n / kBlockBytes : kBatch;
            size_t done = 0;
            if constexpr (requires { P::encrypt_counter_passes(s, ks, in, out, blocks); }) {
                done = counter_passes<P>(s, counter, mask, in, out, blocks, ks);
                made += done;
                in += done * kBlockBytes;
                out += done * kBlockBytes;
                n -= done * kBlockBytes;
                if (done == blocks) continue;
            }
            const size_t rest = blocks - done;
            ctr::kernels().make_counters(counter, mask, ks, rest);
            // The data is not read until the keystream is made: asked for now, it
            // arrives while the cipher works instead of stalling the XOR after it.
#if defined(__GNUC__)
            for (size_t at = 0; at < rest * kBlockBytes; at += 64) __builtin_prefetch(in + at);
#endif
            if constexpr (requires { P::encrypt_blocks_xor(s, ks, in, out, rest); }) {
                P::encrypt_blocks_xor(s, ks, in, out, rest);
            } else {
                crypt_each<true, P>(s, ks, ks, rest);
                ctr::kernels().xor_blocks(out, in, ks, rest);
            }
            made += rest;
            in += rest * kBlockBytes;
            out += rest * kBlockBytes;
            n -= rest * kBlockBytes;
        }
        if (n > 0) {
            ctr::make_counters(counter, mask, state.keystream, 1);
            P::encrypt_block(s, state.keystream, state.keystream);
            ++made;
            for (; p < n; ++p) out[p] = static_cast<uint8_t>(in[p] ^ state.keystream[p]);
        }
        ctr::store_be64(chain.iv, counter);
        state.counter_blocks_used += made;
        chain.cfb_position = static_cast<int>(p);
    }
};

}  // namespace ocelot::modes
