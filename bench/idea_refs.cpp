// The native IDEA references for bench/idea_peers.py: Crypto++'s and
// Botan's, each built into its own shared library so that a missing one
// leaves the other:
//
//   -DREF_CRYPTOPP -lcryptopp    -DREF_BOTAN -I/usr/include/botan-2 -lbotan-2
//
// One entry point: idea_ref_run(mode, enc, key, iv, in, out, n) with mode 1
// ECB, 2 CBC, 3 CFB-64, n a multiple of 8. It keys and sets up the object on
// the first call for a case and then reuses it, chaining on as the module's
// objects do, so a timed call is the bulk work alone.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

typedef unsigned char u8;

#if defined(REF_CRYPTOPP)
#include <cryptopp/idea.h>
#include <cryptopp/modes.h>

namespace {
std::unique_ptr<CryptoPP::SymmetricCipher> make(int mode, int enc, const u8* key, const u8* iv) {
    using C = CryptoPP::IDEA;
    if (mode == 1) {
        if (enc) return std::make_unique<CryptoPP::ECB_Mode<C>::Encryption>(key, 16);
        return std::make_unique<CryptoPP::ECB_Mode<C>::Decryption>(key, 16);
    }
    if (mode == 2) {
        if (enc) return std::make_unique<CryptoPP::CBC_Mode<C>::Encryption>(key, 16, iv);
        return std::make_unique<CryptoPP::CBC_Mode<C>::Decryption>(key, 16, iv);
    }
    if (enc) return std::make_unique<CryptoPP::CFB_Mode<C>::Encryption>(key, 16, iv);
    return std::make_unique<CryptoPP::CFB_Mode<C>::Decryption>(key, 16, iv);
}
}  // namespace

extern "C" int idea_ref_run(int mode, int enc, const u8* key, const u8* iv, const u8* in, u8* out, size_t n) {
    static std::unique_ptr<CryptoPP::SymmetricCipher> c;
    static int state = -1;
    const int id = mode * 10 + enc;
    if (state != id) {
        c = make(mode, enc, key, iv);
        state = id;
    }
    c->ProcessData(out, in, n);
    return 0;
}

#elif defined(REF_BOTAN)
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>

extern "C" int idea_ref_run(int mode, int enc, const u8* key, const u8* iv, const u8* in, u8* out, size_t n) {
    static std::unique_ptr<Botan::BlockCipher> block;
    static std::unique_ptr<Botan::Cipher_Mode> chained;
    static int state = -1;
    const int id = mode * 10 + enc;
    if (state != id) {
        block.reset();
        chained.reset();
        if (mode == 1) {
            block = Botan::BlockCipher::create_or_throw("IDEA");
            block->set_key(key, 16);
        } else {
            chained = Botan::Cipher_Mode::create_or_throw(mode == 2 ? "IDEA/CBC/NoPadding" : "IDEA/CFB",
                                                          enc ? Botan::ENCRYPTION : Botan::DECRYPTION);
            chained->set_key(key, 16);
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
