// Crypto++'s Blowfish, CAST-128 and RC2 (1024 effective key bits), every mode
// both ways, for bench/feistel_peers.py: one run of every case, timed the way
// the Python side times its own (calls batched to some 20 ms, best of three
// batches), printed as "<cipher> <mode> <enc|dec> <MB/s>" lines.
//
//   feistel_cryptopp <bytes per call>
#include <cryptopp/blowfish.h>
#include <cryptopp/cast.h>
#include <cryptopp/modes.h>
#include <cryptopp/rc2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double best_seconds(const std::function<void()>& call) {
    call();
    long calls = 1;
    for (;;) {
        auto t0 = Clock::now();
        for (long i = 0; i < calls; ++i) call();
        if (std::chrono::duration<double>(Clock::now() - t0).count() >= 0.02) break;
        calls *= 2;
    }
    double best = 1e30;
    for (int b = 0; b < 3; ++b) {
        auto t0 = Clock::now();
        for (long i = 0; i < calls; ++i) call();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / static_cast<double>(calls));
    }
    return best;
}

template <class Cipher>
void run_cipher(const char* name, size_t n, const CryptoPP::byte* key, size_t key_len, const CryptoPP::byte* iv,
                std::vector<CryptoPP::byte>& in, std::vector<CryptoPP::byte>& out, int rc2_bits = 0) {
    auto make_enc = [&] {
        return rc2_bits ? std::make_unique<typename Cipher::Encryption>(key, key_len, rc2_bits)
                        : std::make_unique<typename Cipher::Encryption>(key, key_len);
    };
    auto make_dec = [&] {
        return rc2_bits ? std::make_unique<typename Cipher::Decryption>(key, key_len, rc2_bits)
                        : std::make_unique<typename Cipher::Decryption>(key, key_len);
    };
    auto enc = make_enc();
    auto dec = make_dec();
    // The mode objects live across calls, so CBC and CFB chain on as the module's objects do.
    CryptoPP::ECB_Mode_ExternalCipher::Encryption ecb_e(*enc);
    CryptoPP::ECB_Mode_ExternalCipher::Decryption ecb_d(*dec);
    CryptoPP::CBC_Mode_ExternalCipher::Encryption cbc_e(*enc, iv);
    CryptoPP::CBC_Mode_ExternalCipher::Decryption cbc_d(*dec, iv);
    CryptoPP::CFB_Mode_ExternalCipher::Encryption cfb_e(*enc, iv);   // CFB runs the forward cipher both ways
    CryptoPP::CFB_Mode_ExternalCipher::Decryption cfb_d(*enc, iv);
    struct Case {
        const char* mode;
        const char* dir;
        CryptoPP::StreamTransformation* t;
    };
    const Case cases[] = {{"ECB", "enc", &ecb_e}, {"ECB", "dec", &ecb_d}, {"CBC", "enc", &cbc_e},
                          {"CBC", "dec", &cbc_d}, {"CFB", "enc", &cfb_e}, {"CFB", "dec", &cfb_d}};
    for (const Case& c : cases) {
        const double s = best_seconds([&] { c.t->ProcessData(out.data(), in.data(), n); });
        std::printf("%s %s %s %.2f\n", name, c.mode, c.dir, static_cast<double>(n) / s / 1e6);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const size_t n = (argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1u << 20) / 8 * 8;
    std::vector<CryptoPP::byte> in(n), out(n);
    for (size_t i = 0; i < n; ++i) in[i] = static_cast<CryptoPP::byte>(i * 131 + 7);
    CryptoPP::byte key[16], iv[8] = {};
    for (int i = 0; i < 16; ++i) key[i] = static_cast<CryptoPP::byte>(i * 17 + 1);
    run_cipher<CryptoPP::Blowfish>("Blowfish", n, key, 16, iv, in, out);
    run_cipher<CryptoPP::CAST128>("CAST", n, key, 16, iv, in, out);
    run_cipher<CryptoPP::RC2>("RC2", n, key, 16, iv, in, out, 1024);
    return 0;
}
