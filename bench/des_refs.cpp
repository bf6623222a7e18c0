// The native DES and two-key triple DES references for bench/des_peers.py:
// libcrypto's low-level functions (the loops the module used to call), and
// Crypto++'s and Botan's, each built into its own shared library so that a
// missing one leaves the others:
//
//   -DREF_OPENSSL -lcrypto    -DREF_CRYPTOPP -lcryptopp    -DREF_BOTAN -lbotan-2
//
// One entry point: des_ref_run(triple, mode, enc, key, iv, in, out, n) with
// mode 1 ECB, 2 CBC, 3 CFB-64, n a multiple of 8. It keys and sets up the
// object on the first call for a case and then reuses it, chaining on as the
// module's objects do, so a timed call is the bulk work alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

typedef unsigned char u8;

#if defined(REF_OPENSSL)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

extern "C" int des_ref_run(int triple, int mode, int enc, const u8* key, const u8* iv, const u8* in, u8* out, size_t n) {
    static DES_key_schedule k1, k2;
    static DES_cblock chain;
    static int pos, state = -1;
    const int id = triple * 100 + mode * 10 + enc;
    if (state != id) {
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(const_cast<u8*>(key)), &k1);
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(const_cast<u8*>(key + (triple ? 8 : 0))), &k2);
        std::memcpy(chain, iv, 8);
        pos = 0;
        state = id;
    }
    const long len = static_cast<long>(n);
    if (mode == 1) {
        for (size_t at = 0; at < n; at += 8) {
            auto* i = reinterpret_cast<const_DES_cblock*>(const_cast<u8*>(in + at));
            auto* o = reinterpret_cast<DES_cblock*>(out + at);
            if (triple) DES_ecb3_encrypt(i, o, &k1, &k2, &k1, enc); else DES_ecb_encrypt(i, o, &k1, enc);
        }
    } else if (mode == 2) {
        if (triple) DES_ede3_cbc_encrypt(in, out, len, &k1, &k2, &k1, &chain, enc);
        else DES_ncbc_encrypt(in, out, len, &k1, &chain, enc);
    } else {
        if (triple) DES_ede3_cfb64_encrypt(in, out, len, &k1, &k2, &k1, &chain, &pos, enc);
        else DES_cfb64_encrypt(in, out, len, &k1, &chain, &pos, enc);
    }
    return 0;
}

#elif defined(REF_CRYPTOPP)
#include <cryptopp/des.h>
#include <cryptopp/modes.h>

template <class C>
std::unique_ptr<CryptoPP::SymmetricCipher> make(int mode, int enc, const u8* key, const u8* iv) {
    const size_t kl = C::DEFAULT_KEYLENGTH;
    if (mode == 1) {
        if (enc) return std::make_unique<typename CryptoPP::ECB_Mode<C>::Encryption>(key, kl);
        return std::make_unique<typename CryptoPP::ECB_Mode<C>::Decryption>(key, kl);
    }
    if (mode == 2) {
        if (enc) return std::make_unique<typename CryptoPP::CBC_Mode<C>::Encryption>(key, kl, iv);
        return std::make_unique<typename CryptoPP::CBC_Mode<C>::Decryption>(key, kl, iv);
    }
    if (enc) return std::make_unique<typename CryptoPP::CFB_Mode<C>::Encryption>(key, kl, iv);
    return std::make_unique<typename CryptoPP::CFB_Mode<C>::Decryption>(key, kl, iv);
}

extern "C" int des_ref_run(int triple, int mode, int enc, const u8* key, const u8* iv, const u8* in, u8* out, size_t n) {
    static std::unique_ptr<CryptoPP::SymmetricCipher> c;
    static int state = -1;
    const int id = triple * 100 + mode * 10 + enc;
    if (state != id) {
        c = triple ? make<CryptoPP::DES_EDE2>(mode, enc, key, iv) : make<CryptoPP::DES>(mode, enc, key, iv);
        state = id;
    }
    c->ProcessData(out, in, n);
    return 0;
}

#elif defined(REF_BOTAN)
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>

extern "C" int des_ref_run(int triple, int mode, int enc, const u8* key, const u8* iv, const u8* in, u8* out, size_t n) {
    static std::unique_ptr<Botan::BlockCipher> block;
    static std::unique_ptr<Botan::Cipher_Mode> chained;
    static int state = -1;
    const int id = triple * 100 + mode * 10 + enc;
    const char* name = triple ? "TripleDES" : "DES";
    if (state != id) {
        block.reset();
        chained.reset();
        if (mode == 1) {
            block = Botan::BlockCipher::create_or_throw(name);
            block->set_key(key, triple ? 16 : 8);
        } else {
            const std::string spec = std::string(name) + (mode == 2 ? "/CBC/NoPadding" : "/CFB");
            chained = Botan::Cipher_Mode::create_or_throw(spec, enc ? Botan::ENCRYPTION : Botan::DECRYPTION);
            chained->set_key(key, triple ? 16 : 8);
            chained->start(iv, 8);
        }
        state = id;
    }
    if (block) {
        if (enc) block->encrypt_n(in, out, n / 8); else block->decrypt_n(in, out, n / 8);
    } else {
        std::memcpy(out, in, n);
        chained->process(out, n);
    }
    return 0;
}
#endif
