// DES's chained rounds and RC5's lanes with no interpreter around them: the
// cycles a DES round takes when every round waits on the one before (the
// latency CBC and CFB encryption pay), DES and two-key triple DES CBC
// encryption over 1 MiB through the engine's own CBC loop, and RC5-32/12's
// many-block functions (the AVX2 lanes, where the processor has them) over
// 1 MiB both ways. Cycles come from the clock this program measures first: a
// chain of dependent adds, one cycle each.
//
//   g++ -std=c++20 -O3 -I. bench/chain_rounds_native.cpp ciphers/des/des_block.cpp ciphers/des/des_bitslice.cpp
//       ciphers/rc5/rc5.cpp ciphers/rc5/rc5_simd.cpp ciphers/util/cpu_features.cpp
//   taskset -c N ./a.out
//
// (one command line). A lane count of RC5 is tried by building with kBlocks
// in rc5_simd.h changed (a multiple of 8: the groups of eight blocks side by
// side); the same program built in an older checkout (-I there, its sources)
// gives that tree's figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ciphers/des/des.h"
#include "ciphers/des/des_block.h"
#include "ciphers/engine/mode_cbc.h"
#include "ciphers/rc5/rc5.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double measure_ghz() {
    double best = 0;
    for (int k = 0; k < 3; ++k) {
        uint64_t x = 0;
        const auto a = Clock::now();
        for (long i = 0; i < 100000000; ++i) asm volatile("add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0" : "+r"(x));
        best = std::max(best, 4e8 / seconds(a, Clock::now()) / 1e9);
    }
    return best;
}

// The median of reps timings of f, in seconds.
template <class F>
double median_of(int reps, F f) {
    std::vector<double> t;
    for (int i = 0; i < reps; ++i) {
        const auto a = Clock::now();
        f();
        t.push_back(seconds(a, Clock::now()));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    using namespace ocelot;
    const double ghz = measure_ghz();
    std::printf("clock: %.2f GHz\n", ghz);
    constexpr size_t kBytes = 1 << 20;
    std::vector<uint8_t> in(kBytes), out(kBytes);
    for (size_t i = 0; i < kBytes; ++i) in[i] = static_cast<uint8_t>(i * 7 + 1);
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

    des::Schedule des;
    des::set_key(des, key);
    uint32_t l = 1, r = 2;
    constexpr int kPasses = 2000000;
    const double t = median_of(5, [&] {
        for (int i = 0; i < kPasses; ++i) des::detail::rounds<true>(l, r, des);
    });
    std::printf("DES round, chained: %.2f cycles (%u)\n", t * ghz * 1e9 / (16.0 * kPasses), l ^ r);

    auto cbc = [&](const char* name, auto policy, const auto& ks) {
        using P = decltype(policy);
        const double s = median_of(15, [&] {
            ChainingState st{};
            modes::Cbc::encrypt<P>(ks, in.data(), out.data(), kBytes, st);
        });
        std::printf("%s CBC encrypt 1 MiB: %.1f MB/s, %.2f cycles a byte\n", name, kBytes / s / 1e6, s * ghz * 1e9 / kBytes);
    };
    cbc("DES", DesPolicy{}, des);
    des::Ede2Schedule des3;
    des::set_key(des3, key);
    cbc("DES3 (2-key)", Des3Policy{}, des3);

    rc5::Schedule rc5;
    rc5::set_key(rc5, key, 16, 12);
    for (bool enc : {true, false}) {
        const double s = median_of(41, [&] {
            if (enc) Rc5Policy<12>::encrypt_blocks(rc5, in.data(), out.data(), kBytes / 8);
            else Rc5Policy<12>::decrypt_blocks(rc5, in.data(), out.data(), kBytes / 8);
        });
        std::printf("RC5-32/12 ECB %s 1 MiB (%zu blocks a pass): %.0f MB/s, %.3f cycles a byte\n", enc ? "encrypt" : "decrypt",
                    rc5::simd::kBlocks, kBytes / s / 1e6, s * ghz * 1e9 / kBytes);
    }
}
