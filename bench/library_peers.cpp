// Other libraries' ciphers and digests behind one C interface, for the
// bench's peers (bench/peer_loading.py loads it through ctypes). It is built
// once per library, each into its own shared object, so that a library this
// machine lacks leaves the others:
//
//   -DPEER_OPENSSL -lcrypto     -DPEER_CRYPTOPP -lcryptopp     -DPEER_BOTAN -I/usr/include/botan-2 -lbotan-2
//
//   void* peer_cipher_new(name, mode, enc, key, key_len, iv)
//       name: Blowfish, CAST-128, RC2 (1024 effective key bits), DES, DES3
//       (two-key EDE), IDEA, RC5 (32-bit words, 12 rounds), RC4; mode 1 ECB,
//       2 CBC, 3 CFB with 64-bit feedback, 0 for RC4. Null where the library
//       lacks that cipher or mode.
//   void peer_cipher_run(cipher, in, out, n)    n whole blocks; chains on from
//       call to call, as the module's objects do, so a timed call is the
//       bulk work alone
//   void* peer_hash_new(name)                    MD5, SHA-1, RIPEMD-160, MD2
//   void peer_hash_update(hash, in, n)
//   size_t peer_hash_final(hash, out)            the digest's length; starts over
//   peer_cipher_free, peer_hash_free, peer_version
//
// Nothing here throws across the C interface: a library's refusal is a null.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

typedef unsigned char u8;

namespace {

struct Cipher {
    virtual ~Cipher() = default;
    virtual void run(const u8* in, u8* out, size_t n) = 0;
};

struct Hash {
    virtual ~Hash() = default;
    virtual void update(const u8* in, size_t n) = 0;
    virtual size_t final(u8* out) = 0;
};

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

#if defined(PEER_OPENSSL)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#include <openssl/cast.h>
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/md5.h>
#include <openssl/rc2.h>
#include <openssl/rc4.h>
#include <openssl/ripemd.h>
#include <openssl/sha.h>

namespace {

// Blowfish, CAST and RC2 share one shape of low-level function; ECB has no
// many-block function in libcrypto, so it is the one-block one in a loop, as
// any caller of the library runs it.
template <class Key, void (*Ecb)(const u8*, u8*, const Key*, int),
          void (*Cbc)(const u8*, u8*, long, const Key*, u8*, int),
          void (*Cfb)(const u8*, u8*, long, const Key*, u8*, int*, int)>
struct FeistelLoop : Cipher {
    Key key{};
    int mode, enc, pos = 0;
    u8 chain[8];
    FeistelLoop(int m, int e, const u8* iv) : mode(m), enc(e) { std::memcpy(chain, iv, 8); }
    void run(const u8* in, u8* out, size_t n) override {
        if (mode == 1) {
            for (size_t at = 0; at + 8 <= n; at += 8) Ecb(in + at, out + at, &key, enc);
        } else if (mode == 2) {
            Cbc(in, out, static_cast<long>(n), &key, chain, enc);
        } else {
            Cfb(in, out, static_cast<long>(n), &key, chain, &pos, enc);
        }
    }
};

// libcrypto declares some key arguments without const; these adapters give
// the three one signature.
void bf_ecb(const u8* i, u8* o, const BF_KEY* k, int e) { BF_ecb_encrypt(i, o, k, e); }
void bf_cbc(const u8* i, u8* o, long n, const BF_KEY* k, u8* iv, int e) { BF_cbc_encrypt(i, o, n, k, iv, e); }
void bf_cfb(const u8* i, u8* o, long n, const BF_KEY* k, u8* iv, int* p, int e) { BF_cfb64_encrypt(i, o, n, k, iv, p, e); }
void cast_ecb(const u8* i, u8* o, const CAST_KEY* k, int e) { CAST_ecb_encrypt(i, o, k, e); }
void cast_cbc(const u8* i, u8* o, long n, const CAST_KEY* k, u8* iv, int e) { CAST_cbc_encrypt(i, o, n, k, iv, e); }
void cast_cfb(const u8* i, u8* o, long n, const CAST_KEY* k, u8* iv, int* p, int e) {
    CAST_cfb64_encrypt(i, o, n, k, iv, p, e);
}
void rc2_ecb(const u8* i, u8* o, const RC2_KEY* k, int e) { RC2_ecb_encrypt(i, o, const_cast<RC2_KEY*>(k), e); }
void rc2_cbc(const u8* i, u8* o, long n, const RC2_KEY* k, u8* iv, int e) {
    RC2_cbc_encrypt(i, o, n, const_cast<RC2_KEY*>(k), iv, e);
}
void rc2_cfb(const u8* i, u8* o, long n, const RC2_KEY* k, u8* iv, int* p, int e) {
    RC2_cfb64_encrypt(i, o, n, const_cast<RC2_KEY*>(k), iv, p, e);
}

struct DesLoop : Cipher {
    DES_key_schedule k1, k2;
    bool triple;
    int mode, enc, pos = 0;
    DES_cblock chain;   // libcrypto's DES types drop const, hence the casts below
    DesLoop(bool t, int m, int e, const u8* key, const u8* iv) : triple(t), mode(m), enc(e) {
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(const_cast<u8*>(key)), &k1);
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock*>(const_cast<u8*>(key + (t ? 8 : 0))), &k2);
        std::memcpy(chain, iv, 8);
    }
    void run(const u8* in, u8* out, size_t n) override {
        const long len = static_cast<long>(n);
        if (mode == 1) {
            for (size_t at = 0; at + 8 <= n; at += 8) {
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
    }
};

struct Rc4Loop : Cipher {
    RC4_KEY key;
    Rc4Loop(const u8* k, size_t len) { RC4_set_key(&key, static_cast<int>(len), k); }
    void run(const u8* in, u8* out, size_t n) override { RC4(&key, n, in, out); }
};

template <class Ctx, int (*Init)(Ctx*), int (*Update)(Ctx*, const void*, size_t), int (*Final)(u8*, Ctx*),
          size_t Size>
struct LowLevelHash : Hash {
    Ctx ctx;
    LowLevelHash() { Init(&ctx); }
    void update(const u8* in, size_t n) override { Update(&ctx, in, n); }
    size_t final(u8* out) override {
        Final(out, &ctx);
        Init(&ctx);
        return Size;
    }
};

Cipher* make_cipher(const char* name, int mode, int enc, const u8* key, size_t key_len, const u8* iv) {
    if (is(name, "RC4")) return new Rc4Loop(key, key_len);
    if (mode < 1 || mode > 3) return nullptr;
    const int dir = enc ? 1 : 0;   // BF_ENCRYPT, CAST_ENCRYPT, RC2_ENCRYPT and DES_ENCRYPT are all 1
    if (is(name, "Blowfish")) {
        auto* c = new FeistelLoop<BF_KEY, bf_ecb, bf_cbc, bf_cfb>(mode, dir, iv);
        BF_set_key(&c->key, static_cast<int>(key_len), key);
        return c;
    }
    if (is(name, "CAST-128")) {
        auto* c = new FeistelLoop<CAST_KEY, cast_ecb, cast_cbc, cast_cfb>(mode, dir, iv);
        CAST_set_key(&c->key, static_cast<int>(key_len), key);
        return c;
    }
    if (is(name, "RC2")) {
        auto* c = new FeistelLoop<RC2_KEY, rc2_ecb, rc2_cbc, rc2_cfb>(mode, dir, iv);
        RC2_set_key(&c->key, static_cast<int>(key_len), key, 1024);
        return c;
    }
    if (is(name, "DES")) return new DesLoop(false, mode, dir, key, iv);
    if (is(name, "DES3") && key_len == 16) return new DesLoop(true, mode, dir, key, iv);
    return nullptr;   // this libcrypto has no IDEA or RC5 functions
}

Hash* make_hash(const char* name) {
    if (is(name, "MD5")) return new LowLevelHash<MD5_CTX, MD5_Init, MD5_Update, MD5_Final, 16>();
    if (is(name, "SHA-1")) return new LowLevelHash<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final, 20>();
    if (is(name, "RIPEMD-160"))
        return new LowLevelHash<RIPEMD160_CTX, RIPEMD160_Init, RIPEMD160_Update, RIPEMD160_Final, 20>();
    return nullptr;
}

std::string version() { return OpenSSL_version(OPENSSL_VERSION); }

}  // namespace

#elif defined(PEER_CRYPTOPP)
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/arc4.h>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/des.h>
#include <cryptopp/idea.h>
#include <cryptopp/md2.h>
#include <cryptopp/md5.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc2.h>
#include <cryptopp/rc5.h>
#include <cryptopp/ripemd.h>
#include <cryptopp/sha.h>

namespace {

using CryptoPP::BlockCipher;
using CryptoPP::StreamTransformation;

// The block cipher is made apart from its mode, so that the two keyed with
// more than a key (RC2's effective bits, RC5's rounds) are keyed as asked.
template <class C>
std::unique_ptr<BlockCipher> keyed(bool forward, const u8* key, size_t len) {
    if (forward) return std::make_unique<typename C::Encryption>(key, len);
    return std::make_unique<typename C::Decryption>(key, len);
}

std::unique_ptr<BlockCipher> block_cipher(const char* name, bool forward, const u8* key, size_t len) {
    if (is(name, "Blowfish")) return keyed<CryptoPP::Blowfish>(forward, key, len);
    if (is(name, "CAST-128")) return keyed<CryptoPP::CAST128>(forward, key, len);
    if (is(name, "DES") && len == 8) return keyed<CryptoPP::DES>(forward, key, len);
    if (is(name, "DES3") && len == 16) return keyed<CryptoPP::DES_EDE2>(forward, key, len);
    if (is(name, "IDEA") && len == 16) return keyed<CryptoPP::IDEA>(forward, key, len);
    if (is(name, "RC2")) {
        if (forward) return std::make_unique<CryptoPP::RC2::Encryption>(key, len, 1024);
        return std::make_unique<CryptoPP::RC2::Decryption>(key, len, 1024);
    }
    if (is(name, "RC5")) {
        if (forward) return std::make_unique<CryptoPP::RC5::Encryption>(key, len, 12);
        return std::make_unique<CryptoPP::RC5::Decryption>(key, len, 12);
    }
    return nullptr;
}

struct Moded : Cipher {
    std::unique_ptr<BlockCipher> block;
    std::unique_ptr<StreamTransformation> mode;
    void run(const u8* in, u8* out, size_t n) override { mode->ProcessData(out, in, n); }
};

struct Rc4 : Cipher {
    CryptoPP::Weak::ARC4 state;
    Rc4(const u8* key, size_t len) : state(key, len) {}
    void run(const u8* in, u8* out, size_t n) override { state.ProcessData(out, in, n); }
};

Cipher* make_cipher(const char* name, int mode, int enc, const u8* key, size_t key_len, const u8* iv) {
    if (is(name, "RC4")) return new Rc4(key, key_len);
    if (mode < 1 || mode > 3) return nullptr;
    // CFB runs the forward cipher in both directions.
    auto block = block_cipher(name, enc || mode == 3, key, key_len);
    if (!block) return nullptr;
    auto c = std::make_unique<Moded>();
    if (mode == 1) {
        if (enc) c->mode = std::make_unique<CryptoPP::ECB_Mode_ExternalCipher::Encryption>(*block);
        else c->mode = std::make_unique<CryptoPP::ECB_Mode_ExternalCipher::Decryption>(*block);
    } else if (mode == 2) {
        if (enc) c->mode = std::make_unique<CryptoPP::CBC_Mode_ExternalCipher::Encryption>(*block, iv);
        else c->mode = std::make_unique<CryptoPP::CBC_Mode_ExternalCipher::Decryption>(*block, iv);
    } else {
        if (enc) c->mode = std::make_unique<CryptoPP::CFB_Mode_ExternalCipher::Encryption>(*block, iv);
        else c->mode = std::make_unique<CryptoPP::CFB_Mode_ExternalCipher::Decryption>(*block, iv);
    }
    c->block = std::move(block);
    return c.release();
}

template <class H>
struct Digest : Hash {
    H h;
    void update(const u8* in, size_t n) override { h.Update(in, n); }
    size_t final(u8* out) override {
        h.Final(out);
        return H::DIGESTSIZE;
    }
};

Hash* make_hash(const char* name) {
    if (is(name, "MD5")) return new Digest<CryptoPP::Weak::MD5>();
    if (is(name, "SHA-1")) return new Digest<CryptoPP::SHA1>();
    if (is(name, "RIPEMD-160")) return new Digest<CryptoPP::RIPEMD160>();
    if (is(name, "MD2")) return new Digest<CryptoPP::Weak::MD2>();
    return nullptr;
}

std::string version() {
    const int v = CryptoPP::LibraryVersion();
    return "Crypto++ " + std::to_string(v / 100) + "." + std::to_string(v / 10 % 10) + "." + std::to_string(v % 10);
}

}  // namespace

#elif defined(PEER_BOTAN)
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <botan/stream_cipher.h>
#include <botan/version.h>

namespace {

const char* botan_name(const char* name) {
    if (is(name, "Blowfish") || is(name, "CAST-128") || is(name, "DES") || is(name, "IDEA")) return name;
    if (is(name, "DES3")) return "TripleDES";
    return nullptr;   // Botan 2 has no RC2 and no RC5
}

struct Ecb : Cipher {
    std::unique_ptr<Botan::BlockCipher> block;
    bool enc;
    void run(const u8* in, u8* out, size_t n) override {
        if (enc) block->encrypt_n(in, out, n / 8); else block->decrypt_n(in, out, n / 8);
    }
};

// Botan's modes work in place; the copy in costs a memcpy of the buffer,
// a few percent of the slowest cipher's time and under that of the others'.
struct Chained : Cipher {
    std::unique_ptr<Botan::Cipher_Mode> mode;
    void run(const u8* in, u8* out, size_t n) override {
        std::memcpy(out, in, n);
        mode->process(out, n);
    }
};

struct Stream : Cipher {
    std::unique_ptr<Botan::StreamCipher> cipher;
    void run(const u8* in, u8* out, size_t n) override { cipher->cipher(in, out, n); }
};

Cipher* make_cipher(const char* name, int mode, int enc, const u8* key, size_t key_len, const u8* iv) {
    if (is(name, "RC4")) {
        auto c = std::make_unique<Stream>();
        c->cipher = Botan::StreamCipher::create_or_throw("RC4");
        c->cipher->set_key(key, key_len);
        return c.release();
    }
    const char* own = botan_name(name);
    if (own == nullptr || mode < 1 || mode > 3) return nullptr;
    if (mode == 1) {
        auto c = std::make_unique<Ecb>();
        c->block = Botan::BlockCipher::create_or_throw(own);
        c->block->set_key(key, key_len);
        c->enc = enc != 0;
        return c.release();
    }
    auto c = std::make_unique<Chained>();
    c->mode = Botan::Cipher_Mode::create_or_throw(std::string(own) + (mode == 2 ? "/CBC/NoPadding" : "/CFB"),
                                                  enc ? Botan::ENCRYPTION : Botan::DECRYPTION);
    c->mode->set_key(key, key_len);
    c->mode->start(iv, 8);
    return c.release();
}

struct BotanHash : Hash {
    std::unique_ptr<Botan::HashFunction> h;
    void update(const u8* in, size_t n) override { h->update(in, n); }
    size_t final(u8* out) override {
        h->final(out);
        return h->output_length();
    }
};

Hash* make_hash(const char* name) {
    const char* own = is(name, "MD5") ? "MD5" : is(name, "SHA-1") ? "SHA-160" : is(name, "RIPEMD-160") ? "RIPEMD-160"
                                                                                                         : nullptr;
    if (own == nullptr) return nullptr;
    auto h = std::make_unique<BotanHash>();
    h->h = Botan::HashFunction::create(own);
    return h->h ? h.release() : nullptr;
}

std::string version() { return "Botan " + Botan::short_version_string(); }

}  // namespace

#else
#error "build with one of -DPEER_OPENSSL, -DPEER_CRYPTOPP, -DPEER_BOTAN"
#endif

extern "C" {

void* peer_cipher_new(const char* name, int mode, int enc, const u8* key, size_t key_len, const u8* iv) {
    try {
        return make_cipher(name, mode, enc, key, key_len, iv);
    } catch (...) {
        return nullptr;
    }
}

void peer_cipher_run(void* cipher, const u8* in, u8* out, size_t n) { static_cast<Cipher*>(cipher)->run(in, out, n); }

void peer_cipher_free(void* cipher) { delete static_cast<Cipher*>(cipher); }

void* peer_hash_new(const char* name) {
    try {
        return make_hash(name);
    } catch (...) {
        return nullptr;
    }
}

void peer_hash_update(void* hash, const u8* in, size_t n) { static_cast<Hash*>(hash)->update(in, n); }

size_t peer_hash_final(void* hash, u8* out) { return static_cast<Hash*>(hash)->final(out); }

void peer_hash_free(void* hash) { delete static_cast<Hash*>(hash); }

const char* peer_version() {
    static const std::string text = version();
    return text.c_str();
}

}  // extern "C"
