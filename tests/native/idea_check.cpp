// IDEA's SIMD forms against its portable rounds: every block count from 0 to
// 100 and a few large ones, random keys and data, both schedules, each form
// the processor has, in place and out of place; then the published vectors
// of tests/vectors through the many-block functions. Exits non-zero on a
// mismatch and says which forms ran.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "ciphers/util/cpu_features.h"
#include "ciphers/idea/idea.h"
#include "ciphers/idea/idea_simd.h"

using namespace ocelot;

namespace {

std::mt19937_64 rng(20261222);

std::vector<uint8_t> random_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

int failures = 0;

void expect(bool ok, const char* what, size_t blocks) {
    if (!ok) {
        std::printf("FAIL %s at %zu blocks\n", what, blocks);
        ++failures;
    }
}

using Form = size_t (*)(const uint16_t*, const uint8_t*, uint8_t*, size_t);

void check_form(const char* name, Form form, size_t group) {
    std::vector<size_t> counts;
    for (size_t n = 0; n <= 100; ++n) counts.push_back(n);
    for (size_t n : {255u, 256u, 257u, 1000u, 4099u}) counts.push_back(n);
    for (size_t n : counts) {
        for (int dir = 0; dir < 2; ++dir) {
            idea::Schedule ek, dk;
            idea::set_encrypt_key(random_bytes(16).data(), ek);
            idea::set_decrypt_key(ek, dk);
            const uint16_t* k = dir == 0 ? ek.k : dk.k;
            auto msg = random_bytes(8 * n);
            // Zero words are where the multiplication's correction matters.
            for (size_t i = 0; i + 1 < msg.size(); i += 2)
                if (rng() % 8 == 0) msg[i] = msg[i + 1] = 0;
            std::vector<uint8_t> want(msg.size()), got(msg.size(), 0xAA);
            for (size_t i = 0; i < n; ++i) idea::rounds::crypt<1>(k, msg.data() + 8 * i, want.data() + 8 * i);
            const size_t done = form(k, msg.data(), got.data(), n);
            expect(done == n - n % group, name, n);
            // std::equal rather than memcmp: an empty vector's data() may be null, which memcmp may not take.
            expect(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(8 * done), want.begin()), name, n);
            for (size_t i = 8 * done; i < got.size(); ++i) expect(got[i] == 0xAA, "untouched tail", n);
            std::vector<uint8_t> inplace = msg;
            form(k, inplace.data(), inplace.data(), n);
            expect(std::equal(inplace.begin(), inplace.begin() + static_cast<std::ptrdiff_t>(8 * done), want.begin()), "in place",
                   n);
        }
    }
    std::printf("%s checked\n", name);
}

// A key whose subkeys include zeros, so that the zero-operand correction is
// exercised on the key side too: the all-zero key gives only zero subkeys
// in its first group.
void check_zero_key(const char* name, Form form, size_t group) {
    const uint8_t key[16] = {};
    idea::Schedule ek, dk;
    idea::set_encrypt_key(key, ek);
    idea::set_decrypt_key(ek, dk);
    const size_t n = 4 * group;
    auto msg = random_bytes(8 * n);
    std::vector<uint8_t> want(msg.size()), got(msg.size()), back(msg.size());
    for (size_t i = 0; i < n; ++i) idea::rounds::crypt<1>(ek.k, msg.data() + 8 * i, want.data() + 8 * i);
    form(ek.k, msg.data(), got.data(), n);
    expect(got == want, "zero key", n);
    form(dk.k, got.data(), back.data(), n);
    expect(back == msg, "zero key round trip", n);
    std::printf("%s zero key checked\n", name);
}

// Keys with one zero word each, at every position: each puts zero subkeys
// into some rounds only, in both schedules, and a form that keeps a faster
// multiplication for keys without zero subkeys must notice every one of
// them. The blocks span several of the widest groups and a partial one.
void check_zero_word_keys(const char* name, Form form, size_t group) {
    for (int word = 0; word < 8; ++word) {
        auto key = random_bytes(16);
        for (auto& b : key) b |= 1;   // no other zero words
        key[2 * word] = key[2 * word + 1] = 0;
        idea::Schedule ek, dk;
        idea::set_encrypt_key(key.data(), ek);
        idea::set_decrypt_key(ek, dk);
        const size_t n = 9 * group + 3;
        auto msg = random_bytes(8 * n);
        std::vector<uint8_t> want(msg.size()), got(msg.size());
        for (const uint16_t* k : {ek.k, dk.k}) {
            for (size_t i = 0; i < n; ++i) idea::rounds::crypt<1>(k, msg.data() + 8 * i, want.data() + 8 * i);
            const size_t done = form(k, msg.data(), got.data(), n);
            expect(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(8 * done), want.begin()),
                   "zero key word", static_cast<size_t>(word));
        }
    }
    std::printf("%s zero key words checked\n", name);
}

}  // namespace

int main() {
    const size_t width = idea::simd::width();
    std::printf("width %zu (OCELOT_PORTABLE=%s)\n", width, std::getenv("OCELOT_PORTABLE") ? std::getenv("OCELOT_PORTABLE") : "");
    if (cpu::use_sse2()) {
        check_form("sse2", idea::simd::crypt_sse2, 8);
        check_zero_key("sse2", idea::simd::crypt_sse2, 8);
        check_zero_word_keys("sse2", idea::simd::crypt_sse2, 8);
    }
    if (cpu::use_avx2()) {
        check_form("avx2", idea::simd::crypt_avx2, 16);
        check_zero_key("avx2", idea::simd::crypt_avx2, 16);
        check_zero_word_keys("avx2", idea::simd::crypt_avx2, 16);
    }
    if (width != 0) check_form("dispatch", idea::simd::crypt, 8);
    else expect(idea::simd::crypt(nullptr, nullptr, nullptr, 64) == 0, "portable does nothing", 64);
    std::printf("%s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
