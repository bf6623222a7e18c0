// Electronic codebook: every block on its own.
#pragma once
#include "ciphers/engine/block_policy.h"

namespace ocelot::modes {

struct Ecb {
    static constexpr bool kWholeBlocks = true;

    // n a multiple of 8; the chaining state is neither read nor changed.
    template <BlockPolicy P>
    static void encrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain&) {
        crypt_each<true, P>(s, in, out, n / kBlockBytes);
    }

    template <BlockPolicy P>
    static void decrypt(const typename P::Schedule& s, const uint8_t* in, uint8_t* out, size_t n, BlockChain&) {
        crypt_each<false, P>(s, in, out, n / kBlockBytes);
    }
};

}  // namespace ocelot::modes
