// OpenPGP's cipher feedback (RFC 4880, 13.9): a 10-byte prefix, the IV with
// its last two bytes repeated, encrypted in CFB-64 from a register of zeros;
// then CFB-64 resynchronised on the prefix's last eight bytes. The modes
// output as many bytes as they are given, so the prefix is made here when the
// object is made and put in front of the first ciphertext by the binding.
// Decrypting starts from the prefix instead: its first eight bytes decrypt to
// the IV. The repeated two bytes are not checked (their "quick check" leaks
// plaintext to whoever can ask whether it passed).
#pragma once
#include <cstring>

#include "ciphers/engine/mode_cfb64.h"

namespace ocelot::modes {

struct OpenPgp {
    static constexpr size_t kPrefixBytes = kBlockBytes + 2;

    // From the IV: the prefix, and chain ready for the message.
    template <BlockPolicy P>
    static void start_encrypting(const typename P::Schedule& s, const uint8_t* iv, uint8_t* prefix,
                                 BlockChain& chain) {
        uint8_t plain[kPrefixBytes];
        std::memcpy(plain, iv, kBlockBytes);
        std::memcpy(plain + kBlockBytes, iv + kBlockBytes - 2, 2);
        BlockChain zero;
        Cfb64::encrypt<P>(s, plain, prefix, kPrefixBytes, zero);
        resynchronise(prefix, chain);
    }

    // From the prefix: the IV, and chain ready for the message.
    template <BlockPolicy P>
    static void start_decrypting(const typename P::Schedule& s, const uint8_t* prefix, uint8_t* iv,
                                 BlockChain& chain) {
        uint8_t plain[kPrefixBytes];
        BlockChain zero;
        Cfb64::decrypt<P>(s, prefix, plain, kPrefixBytes, zero);
        std::memcpy(iv, plain, kBlockBytes);
        resynchronise(prefix, chain);
    }

private:
    static void resynchronise(const uint8_t* prefix, BlockChain& chain) {
        std::memcpy(chain.iv, prefix + 2, kBlockBytes);
        chain.cfb_position = 0;
    }
};

}  // namespace ocelot::modes
