#include "ciphers/util/cpu_features.h"

#include <cstdlib>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#endif

namespace ocelot::cpu {

namespace {

// The highest level of SIMD forms the environment allows. The
// test suite runs the ciphers at each level, so that every form a processor
// could pick is checked on the one machine that runs it:
//   OCELOT_MAX_ISA=portable   no SIMD form at all (as OCELOT_PORTABLE=1)
//   OCELOT_MAX_ISA=sse2       the SSE2 forms, which every x86-64 processor has
//   OCELOT_MAX_ISA=avx2       every form the processor has (the default)
// OCELOT_PORTABLE=1 wins over any OCELOT_MAX_ISA. A name this build does not
// know counts as portable: a misspelt level must not run more than was asked.
enum class Level { all, sse2, portable };

// Read again by each of the functions below, each of which keeps its own
// answer: the environment is not expected to change before the first calls.
// Out of line, and `all` the zero that the three later extensions test
// against, so that this file's code stays small: the code the linker lays
// out after it keeps its place (CMakeLists.txt says why that matters).
[[gnu::noinline]] Level allowed_level() {
    const char* portable = std::getenv("OCELOT_PORTABLE");
    if (portable && std::strcmp(portable, "1") == 0) return Level::portable;
    const char* max = std::getenv("OCELOT_MAX_ISA");
    if (!max || !*max || std::strcmp(max, "avx2") == 0) return Level::all;
    return std::strcmp(max, "sse2") == 0 ? Level::sse2 : Level::portable;
}

}  // namespace

bool use_sse2() {
#if defined(__x86_64__) || defined(__SSE2__)
    static const bool yes = allowed_level() != Level::portable;
    return yes;
#else
    return false;
#endif
}

bool use_avx2() {
    static const bool yes = [] {
        if (allowed_level() != Level::all) return false;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // The compiler's CPU model checks the OS's saved register state
        // (XGETBV) for AVX as well as the CPUID bit.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
#else
        return false;
#endif
    }();
    return yes;
}

bool use_sha_ni() {
    static const bool yes = [] {
        if (allowed_level() != Level::all) return false;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // Asked of CPUID itself: the SHA bit is leaf 7's EBX bit 29, SSE4.1
        // leaf 1's ECX bit 19. Both work on the SSE registers, whose state every
        // x86-64 system saves, so there is no XGETBV to ask.
        unsigned eax, ebx, ecx, edx;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_SSE4_1)) return false;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
        return (ebx & (1u << 29)) != 0;
#else
        return false;
#endif
    }();
    return yes;
}

bool use_bmi2() {
    static const bool yes = [] {
        if (allowed_level() != Level::all) return false;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
        // Leaf 7's EBX: bit 3 BMI1, bit 8 BMI2. They work on the general
        // registers, so there is no operating-system state to ask about.
        unsigned eax, ebx, ecx, edx;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
        return (ebx & bit_BMI) != 0 && (ebx & bit_BMI2) != 0;
#else
        return false;
#endif
    }();
    return yes;
}

}  // namespace ocelot::cpu
