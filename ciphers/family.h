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
#include "module/pyref.h"

namespace ocelot {

class RC2Cipher : public EngineCipher<Rc2Policy> {
public:
    static constexpr ClassId kClass = ClassId::RC2Cipher;
    RC2Cipher(const ByteArg& key, int mode, const ByteArg& iv);
};

class RC5Cipher : public EngineCipher<Rc5Policies> {
public:
    static constexpr ClassId kClass = ClassId::RC5Cipher;
    RC5Cipher(const ByteArg& key, int mode, const ByteArg& iv, int rounds);
};

class BlowfishCipher : public EngineCipher<BlowfishPolicy> {
public:
    static constexpr ClassId kClass = ClassId::BlowfishCipher;
    BlowfishCipher(const ByteArg& key, int mode, const ByteArg& iv);
};

class IDEACipher : public EngineCipher<IdeaPolicy> {
public:
    static constexpr ClassId kClass = ClassId::IDEACipher;
    IDEACipher(const ByteArg& key, int mode, const ByteArg& iv);
};

// DES and triple DES keep their key for the weak-key test.
class DESCipher : public EngineCipher<DesPolicy> {
public:
    static constexpr ClassId kClass = ClassId::DESCipher;
    DESCipher(const ByteArg& key, int mode, const ByteArg& iv);
    bool isWeak() const;

private:
    PyRef key_;
};

class DES3Cipher : public EngineCipher<Des3Policy> {
public:
    static constexpr ClassId kClass = ClassId::DES3Cipher;
    DES3Cipher(const ByteArg& key, int mode, const ByteArg& iv);
    bool isWeak() const;

private:
    PyRef key_;
};

class CASTCipher : public EngineCipher<CastPolicy> {
public:
    static constexpr ClassId kClass = ClassId::CASTCipher;
    CASTCipher(const ByteArg& key, int mode, const ByteArg& iv);
};

}  // namespace ocelot
