// Blowfish's block policy: the module's own Blowfish (blowfish_core.h).
#pragma once
#include "ciphers/blowfish_core.h"
#include "ciphers/feistel_policy.h"

namespace ocelot {

struct BlowfishCore {
    using Schedule = blowfish::Schedule;
    static constexpr size_t kLanes = blowfish::kLanes;
    template <size_t L>
    OCELOT_KERNEL_INLINE static void encrypt_words(const Schedule& s, uint32_t (&l)[L], uint32_t (&r)[L]) {
        blowfish::encrypt_words(s, l, r);
    }
    template <size_t L>
    OCELOT_KERNEL_INLINE static void decrypt_words(const Schedule& s, uint32_t (&l)[L], uint32_t (&r)[L]) {
        blowfish::decrypt_words(s, l, r);
    }
    OCELOT_KERNEL_INLINE static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        blowfish::encrypt_block(s, in, out);
    }
    OCELOT_KERNEL_INLINE static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        blowfish::decrypt_block(s, in, out);
    }
    OCELOT_KERNEL_INLINE static void encrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out, size_t n) {
        blowfish::encrypt_blocks(s, in, out, n);
    }
    OCELOT_KERNEL_INLINE static void decrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out, size_t n) {
        blowfish::decrypt_blocks(s, in, out, n);
    }
};

using BlowfishPolicy = BigEndianPairPolicy<BlowfishCore>;

}  // namespace ocelot
