// RIPEMD-160, the module's own, with no interpreter: the authors' test
// values from tests/vectors, then OpenSSL's RIPEMD160 as the oracle on
// random data cut at random places, and on bit counts about to carry into
// their high word (the running state handed to both through its fields).
//
// Prints each failure with the seed that found it; exits 1 on any.
#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/ripemd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "hashes/hash_classes.h"
#include "hashes/hex_codec.h"
#include "hashes/ripemd160.h"

using namespace ocelot;
using Bytes = std::vector<uint8_t>;

namespace {

int failures = 0;
std::mt19937_64 rng;
uint64_t seed = 0;

void expect(bool ok, const std::string& what) {
    if (!ok && ++failures <= 20) std::printf("FAILED: %s (seed %llu)\n", what.c_str(), static_cast<unsigned long long>(seed));
}

Bytes random_bytes(size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

std::string hex_of(const uint8_t* p, size_t n) {
    std::string s(2 * n, '?');
    hex::encode({p, n}, reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

void known_answers(const char* root) {
    std::ifstream f(std::string(root) + "/tests/vectors/ripemd160.txt");
    expect(bool(f), "tests/vectors/ripemd160.txt readable");
    std::string line;
    int seen = 0;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string count, message, digest;
        fields >> count >> message >> digest;
        Bytes text;
        if (message != "-") {
            text.resize(message.size() / 2);
            expect(hex::decode({reinterpret_cast<const uint8_t*>(message.data()), message.size()}, text.data()) ==
                       hex::HexRefusal::None, "vector message is hex");
        }
        RIPEMDHash h(ByteView{});
        for (long i = std::stol(count); i > 0; --i) h.update({text.data(), text.size()});
        uint8_t d[kMaxDigestBytes];
        size_t n = 0;
        h.digest(d, &n);
        expect(n == 20 && hex_of(d, n) == digest, "RIPEMD-160 " + line);
        ++seen;
    }
    expect(seen >= 9, "all of the authors' RIPEMD-160 answers read");
}

// Random data in random pieces (empty ones included) against the one-shot oracle.
void random_splits() {
    const size_t sizes[] = {rng() % 200, rng() % 5000, 64 * (rng() % 40), (rng() % 3) << 16};
    for (size_t size : sizes) {
        const Bytes msg = random_bytes(size);
        ripemd160::Context c;
        ripemd160::init(c);
        size_t at = 0;
        while (at < size) {
            const size_t piece = std::min(size - at, static_cast<size_t>(rng() % (rng() % 2 ? 70 : 700)));
            ripemd160::update(c, msg.data() + at, piece);
            at += piece;
        }
        uint8_t got[20], want[20];
        ripemd160::finish(c, got);
        RIPEMD160(msg.data(), size, want);
        expect(std::memcmp(got, want, 20) == 0, "RIPEMD-160 against OpenSSL, n=" + std::to_string(size));
    }
}

// The same running state, bit count near its 32-bit wrap, given to both.
void counts_that_carry() {
    const Bytes pending = random_bytes(rng() % 64);
    const Bytes more = random_bytes(rng() % 300);
    const uint32_t chain[5] = {static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng()),
                               static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())};
    const uint32_t low = 0xFFFFFFFFu - static_cast<uint32_t>(rng() % 4096), high = static_cast<uint32_t>(rng());

    ripemd160::Context own{};
    RIPEMD160_CTX lib{};
    own.h0 = lib.A = chain[0];
    own.h1 = lib.B = chain[1];
    own.h2 = lib.C = chain[2];
    own.h3 = lib.D = chain[3];
    own.h4 = lib.E = chain[4];
    own.Nl = lib.Nl = low;
    own.Nh = lib.Nh = high;
    if (!pending.empty()) {
        std::memcpy(own.data, pending.data(), pending.size());
        std::memcpy(lib.data, pending.data(), pending.size());
    }
    own.num = lib.num = static_cast<unsigned>(pending.size());

    ripemd160::update(own, more.data(), more.size());
    RIPEMD160_Update(&lib, more.data(), more.size());
    expect(own.Nl == lib.Nl && own.Nh == lib.Nh && own.num == lib.num, "RIPEMD-160 bit count carries as OpenSSL's");
    uint8_t got[20], want[20];
    ripemd160::finish(own, got);
    RIPEMD160_Final(want, &lib);
    expect(std::memcmp(got, want, 20) == 0, "RIPEMD-160 near the count's wrap against OpenSSL");
}

}  // namespace

int main(int argc, char** argv) {
    const uint64_t first = argc > 1 && argv[1][0] ? std::strtoull(argv[1], nullptr, 10) : std::random_device{}();
    const char* root = std::getenv("OCELOT_ROOT") ? std::getenv("OCELOT_ROOT") : ".";
    known_answers(root);
    for (int r = 0; r < 50; ++r) {
        seed = first + static_cast<uint64_t>(r);
        rng.seed(seed);
        random_splits();
        counts_that_carry();
    }
    if (failures) {
        std::printf("%d failures\n", failures);
        return 1;
    }
    std::printf("RIPEMD-160 checks passed (seeds %llu..%llu)\n", static_cast<unsigned long long>(first),
                static_cast<unsigned long long>(first + 49));
    return 0;
}
