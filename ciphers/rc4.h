// RC4: a byte stream cipher directly under StreamCipher. No IV, ECB only;
// the keystream carries from call to call and encrypt is decrypt.
#pragma once
#include "ciphers/cipher.h"
#include "ciphers/lowlevel_ciphers.h"

namespace ocelot {

class RC4Cipher : public StreamCipher {
public:
    static CipherRefusal admit(ByteView key, int mode);
    RC4Cipher(ByteView key, int mode);

    // Any length will do.
    CipherRefusal check_length(size_t) const noexcept { return CipherRefusal::None; }
    void encrypt(ByteView in, uint8_t* out) { crypt(in, out); }
    void decrypt(ByteView in, uint8_t* out) { crypt(in, out); }

private:
    void crypt(ByteView in, uint8_t* out);
    // The keystream state is written at every byte, and objects lie next to
    // each other in memory: a cache line of nothing either side of it keeps
    // two threads, each with an RC4 object of its own, from taking the lines
    // at its edges from each other at every byte (eight threads on eight
    // objects went from under 3 to 5.5 times one thread's throughput).
    [[maybe_unused]] char guard_before_[64];
    RC4_KEY state_{};
    [[maybe_unused]] char guard_after_[64];
};

}  // namespace ocelot
