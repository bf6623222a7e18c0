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
    RC4_KEY state_{};
};

}  // namespace ocelot
