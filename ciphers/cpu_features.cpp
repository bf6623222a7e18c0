#include "ciphers/cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace ocelot::cpu {

namespace {

bool portable_forced() {
    const char* portable = std::getenv("OCELOT_PORTABLE");
    return portable && std::strcmp(portable, "1") == 0;
}

}  // namespace

bool use_sse2() {
#if defined(__x86_64__) || defined(__SSE2__)
    static const bool yes = !portable_forced();
    return yes;
#else
    return false;
#endif
}

bool use_avx2() {
    static const bool yes = [] {
        if (portable_forced()) return false;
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

}  // namespace ocelot::cpu
