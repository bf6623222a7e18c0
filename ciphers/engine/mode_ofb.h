// 64-bit output feedback. The register in the IV is encrypted again for each
// keystream block (always the forward cipher), and the data is XORed with
// it; the position in the current keystream block (0..7) is carried across
// calls beside it, so a message split anywhere gives the bytes it gives in
// one piece. Encrypting and decrypting are the same thing.
//
// The keystream is one chain that never looks at the data, kept in
// registers from block to block as CBC encryption keeps its own.
#pragma once
#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

struct Ofb {
    static constexpr bool kWholeBlocks = false;

    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        run<P>(s, in, out, n, chain);
    }

    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n,
                        BlockChain& chain) {
        run<P>(s, in, out, n, chain);
    }

private:
    template <BlockPolicy P>
    static void run(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain& chain) {
        using R = ChainRegistersOf<P>;
        using Block = typename R::Block;
        uint8_t* reg = chain.iv;
        size_t p = static_cast<size_t>(chain.cfb_position) & (kBlockBytes - 1);
        auto one_byte = [&](uint8_t x) -> uint8_t {
            if (p == 0) P::encrypt_block(s, reg, reg);
            const auto y = static_cast<uint8_t>(x ^ reg[p]);
            p = (p + 1) & (kBlockBytes - 1);
            return y;
        };

        for (; n > 0 && p != 0; --n) *out++ = one_byte(*in++);
        if (n >= kBlockBytes) {
            Block k[1] = {R::load(reg)};
            for (; n >= kBlockBytes; n -= kBlockBytes, in += kBlockBytes, out += kBlockBytes) {
                R::template crypt<true>(s, k);
                R::store(out, R::mix(R::load(in), k[0]));
            }
            R::store(reg, k[0]);
        }
        for (; n > 0; --n) *out++ = one_byte(*in++);
        chain.cfb_position = static_cast<int>(p);
    }
};

}  // namespace ocelot::modes
