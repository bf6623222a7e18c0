// RC4: a byte stream cipher directly under StreamCipher. No IV, ECB only;
// the keystream carries from call to call and encrypt is decrypt.
#pragma once
#include "ciphers/cipher.h"
#include "ciphers/lowlevel_ciphers.h"

namespace ocelot {

class RC4Cipher : public StreamCipher {
public:
    static constexpr ClassId kClass = ClassId::RC4Cipher;
    RC4Cipher(const ByteArg& key, int mode);

    PyObject* encrypt(const ByteArg& data) { return crypt(data); }
    PyObject* decrypt(const ByteArg& data) { return crypt(data); }

private:
    PyObject* crypt(const ByteArg& data);
    RC4_KEY state_{};
};

}  // namespace ocelot
