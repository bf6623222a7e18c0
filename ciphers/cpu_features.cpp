#include "ciphers/cpu_features.h"

#include <cstdlib>
#include <cstring>

namespace ocelot::cpu {

bool use_avx2() {
    static const bool yes = [] {
        const char* portable = std::getenv("OCELOT_PORTABLE");
        if (portable && std::strcmp(portable, "1") == 0) return false;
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
