// What ciphers/util/cpu_features.cpp answers in this process's environment,
// printed for tests/test_cpu_levels.py, which runs it under each forced
// level and holds the answers to the processor's flags in /proc/cpuinfo.
// Here only what holds at any level: a later extension is never taken where
// SSE2 is refused, and the answers, read once, stay the same.
#include <cstdio>

#include "ciphers/util/cpu_features.h"
#include "tests/native/check.h"

using namespace ocelot;
using namespace check;

int main() {
    const bool sse2 = cpu::use_sse2(), avx2 = cpu::use_avx2(), sha_ni = cpu::use_sha_ni(), bmi2 = cpu::use_bmi2();
    std::printf("sse2 %d avx2 %d sha_ni %d bmi2 %d\n", sse2, avx2, sha_ni, bmi2);
    expect(sse2 || !(avx2 || sha_ni || bmi2), "a later extension allowed where SSE2 is not");
    expect(cpu::use_sse2() == sse2 && cpu::use_avx2() == avx2 && cpu::use_sha_ni() == sha_ni &&
               cpu::use_bmi2() == bmi2,
           "the answers changed between two calls");
    return finish("cpu level checks passed");
}
