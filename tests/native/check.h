// What the native checks share: a count of checks and failures, the first
// twenty failures printed (with the seed that found them, in a check that
// draws seeds), a generator to draw from, random bytes, hex both ways for
// vectors and messages, the data lines of a vectors file, the loop over
// seeds and the closing line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace check {

using Bytes = std::vector<uint8_t>;

inline int failures = 0;
inline int checks = 0;
inline std::mt19937_64 rng;
inline uint64_t seed = 0;
inline bool seeded = false;   // inside for_seeds: failures name the seed

inline void expect(bool ok, const std::string& what) {
    ++checks;
    if (ok || ++failures > 20) return;
    if (seeded) std::printf("FAILED: %s (seed %llu)\n", what.c_str(), static_cast<unsigned long long>(seed));
    else std::printf("FAILED: %s\n", what.c_str());
}

inline Bytes random_bytes(size_t n) {
    Bytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    return b;
}

// Lower-case hex, written here rather than by the module's codec, which is
// among the things checked.
inline std::string to_hex(const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string to_hex(const Bytes& b) { return to_hex(b.data(), b.size()); }

// The bytes of a vectors file's hex field; anything but pairs of hex digits
// fails the check ("-" stands for no bytes).
inline Bytes from_hex(const std::string& text) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Bytes b;
    if (text == "-") return b;
    bool ok = text.size() % 2 == 0;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        ok = ok && hi >= 0 && lo >= 0;
        b.push_back(static_cast<uint8_t>((hi < 0 ? 0 : hi) << 4 | (lo < 0 ? 0 : lo)));
    }
    if (!ok) expect(false, "not a hex field: " + text);
    return b;
}

// The data lines of a vectors file (blank lines and # comments passed over),
// split into fields; an unreadable file fails the check.
inline std::vector<std::vector<std::string>> read_vectors(const std::string& path) {
    std::ifstream in(path);
    expect(bool(in), "cannot read " + path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string f; fields >> f;) row.push_back(f);
        rows.push_back(row);
    }
    return rows;
}

// The first seed: the argument when one is given and not empty, else
// OCELOT_SEED when it is set and not empty (ctest runs every check with the
// same arguments, so make core-test's SEED=<n> comes this way), else a fresh one.
inline uint64_t first_seed(const char* arg) {
    if (!(arg && arg[0])) arg = std::getenv("OCELOT_SEED");
    return arg && arg[0] ? std::strtoull(arg, nullptr, 10) : std::random_device{}();
}

// body() once for each seed from first on, count of them, rng seeded with it.
template <class Body>
void for_seeds(uint64_t first, int count, Body&& body) {
    seeded = true;
    for (int r = 0; r < count; ++r) {
        seed = first + static_cast<uint64_t>(r);
        rng.seed(seed);
        body();
    }
    seeded = false;
}

// The closing line and exit status: `passed` when nothing failed.
inline int finish(const std::string& passed) {
    if (failures) {
        std::printf("%d of %d checks failed\n", failures, checks);
        return 1;
    }
    std::printf("%s\n", passed.c_str());
    return 0;
}

// "<what> passed (seeds first..last)", for a check that ran over seeds.
inline std::string passed_over_seeds(const char* what, uint64_t first, int count) {
    return std::string(what) + " passed (seeds " + std::to_string(first) + ".." +
           std::to_string(first + static_cast<uint64_t>(count) - 1) + ")";
}

}  // namespace check
