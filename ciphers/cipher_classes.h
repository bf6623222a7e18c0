// The seven block ciphers: each is the engine over its block policy plus its
// own key rule and key schedule.
#pragma once
#include "ciphers/blowfish.h"
#include "ciphers/cast.h"
#include "ciphers/des.h"
#include "ciphers/engine.h"
#include "ciphers/idea.h"
#include "ciphers/rc2.h"
#include "ciphers/rc5.h"

namespace ocelot {

class RC2Cipher : public BlockCipherOf<Rc2Policy> {
public:
    RC2Cipher(ByteView key, int mode, ByteView iv);
};

class RC5Cipher : public BlockCipherOf<Rc5Policies> {
public:
    static CipherRefusal admit(ByteView key, int mode, ByteView iv, int rounds);
    RC5Cipher(ByteView key, int mode, ByteView iv, int rounds);
};

class BlowfishCipher : public BlockCipherOf<BlowfishPolicy> {
public:
    BlowfishCipher(ByteView key, int mode, ByteView iv);
};

class IDEACipher : public BlockCipherOf<IdeaPolicies> {
public:
    static CipherRefusal admit(ByteView key, int mode, ByteView iv);
    IDEACipher(ByteView key, int mode, ByteView iv);
};

// DES and triple DES keep their key for the weak-key test.
class DESCipher : public BlockCipherOf<DesPolicy> {
public:
    static CipherRefusal admit(ByteView key, int mode, ByteView iv);
    DESCipher(ByteView key, int mode, ByteView iv);
    bool isWeak() const;

private:
    uint8_t key_[8];
};

class DES3Cipher : public BlockCipherOf<Des3Policy> {
public:
    static CipherRefusal admit(ByteView key, int mode, ByteView iv);
    DES3Cipher(ByteView key, int mode, ByteView iv);
    bool isWeak() const;

private:
    uint8_t key_[16];
};

class CASTCipher : public BlockCipherOf<CastPolicy> {
public:
    static CipherRefusal admit(ByteView key, int mode, ByteView iv);
    CASTCipher(ByteView key, int mode, ByteView iv);
};

}  // namespace ocelot
