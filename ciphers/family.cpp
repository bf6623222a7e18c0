#include "ciphers/family.h"

#include "ciphers/lowlevel_ciphers.h"   // the weak-key test is still the library's

namespace ocelot {
namespace {

constexpr size_t kCastMinKeyBytes = 11;
constexpr int kRc2EffectiveBits = 1024;

// Takes the key bytes for the object's whole life: the very bytes object
// where the caller passed one, a private copy of a mutable buffer.
PyRef retain(const ByteArg& key) {
    PyRef kept = PyRef::steal(key.to_bytes());
    if (!kept) throw ThrownMarker{};
    return kept;
}

const_DES_cblock* block_at(const PyRef& bytes, size_t offset) {
    return reinterpret_cast<const_DES_cblock*>(PyBytes_AS_STRING(bytes.get()) + offset);
}

const uint8_t* des_key(const PyRef& bytes) { return reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(bytes.get())); }

}  // namespace

RC2Cipher::RC2Cipher(const ByteArg& key, int mode, const ByteArg& iv) : EngineCipher(key, mode, iv) {
    // Always the full 1024 effective bits, whatever the key's length; bytes
    // past the 128th are not used.
    rc2::set_key(schedule_, key.data(), key.size(), kRc2EffectiveBits);
}

RC5Cipher::RC5Cipher(const ByteArg& key, int mode, const ByteArg& iv, int rounds) : EngineCipher(key, mode, iv) {
    if (key.size() > rc5::kMaxKeyBytes) refuse(PyExc_ValueError, "key string too long: RC5 takes at most 255 bytes");
    rc5::set_key(schedule_, key.data(), key.size(), rounds);
}

BlowfishCipher::BlowfishCipher(const ByteArg& key, int mode, const ByteArg& iv) : EngineCipher(key, mode, iv) {
    // Bytes past the 72nd are not used.
    blowfish::set_key(schedule_, key.data(), key.size());
}

IDEACipher::IDEACipher(const ByteArg& key, int mode, const ByteArg& iv) : EngineCipher(key, mode, iv) {
    if (key.size() != idea::kKeyBytes)
        refuse_format(PyExc_ValueError, "need %i byte key string for IDEA", static_cast<int>(idea::kKeyBytes));
    idea::set_encrypt_key(key.data(), schedule_.encrypt);
    idea::set_decrypt_key(schedule_.encrypt, schedule_.decrypt);
}

DESCipher::DESCipher(const ByteArg& key, int mode, const ByteArg& iv)
    : EngineCipher(key, mode, iv), key_(retain(key)) {
    if (key.size() != 8) refuse_format(PyExc_ValueError, "need %i byte key string for DES", 8);
    // Parity is ignored and weak keys are accepted; isWeak reports them.
    des::set_key(schedule_, des_key(key_));
}

bool DESCipher::isWeak() const { return DES_is_weak_key(block_at(key_, 0)) != 0; }

DES3Cipher::DES3Cipher(const ByteArg& key, int mode, const ByteArg& iv)
    : EngineCipher(key, mode, iv), key_(retain(key)) {
    if (key.size() != 16) refuse_format(PyExc_ValueError, "need %i byte key string for DES3", 16);
    des::set_key(schedule_, des_key(key_));
}

bool DES3Cipher::isWeak() const {
    return DES_is_weak_key(block_at(key_, 0)) != 0 || DES_is_weak_key(block_at(key_, 8)) != 0;
}

CASTCipher::CASTCipher(const ByteArg& key, int mode, const ByteArg& iv) : EngineCipher(key, mode, iv) {
    // From 11 bytes on, CAST-128 always runs its full 16 rounds.
    if (key.size() < kCastMinKeyBytes) refuse(PyExc_ValueError, "key string too short: need at least 11 bytes");
    cast128::set_key(schedule_, key.data(), key.size());   // bytes past the 16th are not used
}

}  // namespace ocelot
