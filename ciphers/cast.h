// CAST-128's block policy: the module's own CAST-128 (cast128_core.h).
#pragma once
#include "ciphers/cast128_core.h"
#include "ciphers/feistel_policy.h"

namespace ocelot {

struct CastCore {
    using Schedule = cast128::Schedule;
    static constexpr size_t kLanes = cast128::kLanes;
    template <size_t L>
    OCELOT_KERNEL_INLINE static void encrypt_words(const Schedule& s, uint32_t (&l)[L], uint32_t (&r)[L]) {
        cast128::encrypt_words(s, l, r);
    }
    template <size_t L>
    OCELOT_KERNEL_INLINE static void decrypt_words(const Schedule& s, uint32_t (&l)[L], uint32_t (&r)[L]) {
        cast128::decrypt_words(s, l, r);
    }
    OCELOT_KERNEL_INLINE static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        cast128::encrypt_block(s, in, out);
    }
    OCELOT_KERNEL_INLINE static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        cast128::decrypt_block(s, in, out);
    }
    OCELOT_KERNEL_INLINE static void encrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out, size_t n) {
        cast128::encrypt_blocks(s, in, out, n);
    }
    OCELOT_KERNEL_INLINE static void decrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out, size_t n) {
        cast128::decrypt_blocks(s, in, out, n);
    }
};

using CastPolicy = BigEndianPairPolicy<CastCore>;

}  // namespace ocelot
