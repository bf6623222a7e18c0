// RC2's block policy: the module's own RC2 (rc2_core.h), always with the
// 1024 effective key bits the module's RC2 uses.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "ciphers/engine/core_policy.h"
#include "ciphers/rc2/rc2_core.h"

namespace ocelot {

struct Rc2Policy : CorePolicy<rc2::Schedule, rc2::kLanes> {
    // The lanes take their groups as bytes anyway (crypt below), so CBC's and
    // CFB's decryption hand them over as bytes (block_policy.h).
    static constexpr bool kChainOverBytes = true;
    // The block as one little-endian 64-bit word, whose four quarters are
    // RC2's four 16-bit words. CBC and CFB encryption unpack it for the rounds and pack it
    // again; groups go through the bulk functions (and their SIMD forms) in
    // place.
    struct Registers {
        using Block = uint64_t;
        static constexpr size_t kLanes = rc2::kLanes;
        static constexpr size_t kTailLanes = rc2::kTailLanes;

        OCELOT_KERNEL_INLINE static Block load(const uint8_t* p) { return feistel::load_le64(p); }
        OCELOT_KERNEL_INLINE static void store(uint8_t* p, const Block& b) { feistel::store_le64(p, b); }
        OCELOT_KERNEL_INLINE static Block mix(const Block& x, const Block& y) { return x ^ y; }

        template <bool Encrypt, size_t L>
        OCELOT_KERNEL_INLINE static void crypt(const Schedule& s, Block (&b)[L]) {
            if constexpr (L == 1) {
                uint16_t r[4][1];
                for (int w = 0; w < 4; ++w) r[w][0] = static_cast<uint16_t>(b[0] >> (16 * w));
                if constexpr (Encrypt) rc2::encrypt_words(s, r); else rc2::decrypt_words(s, r);
                b[0] = uint64_t{r[0][0]} | uint64_t{r[1][0]} << 16 | uint64_t{r[2][0]} << 32 | uint64_t{r[3][0]} << 48;
            } else if constexpr (std::endian::native == std::endian::little) {
                // The blocks' bytes are the array's bytes.
                auto* bytes = reinterpret_cast<uint8_t*>(b);
                if constexpr (Encrypt) rc2::encrypt_blocks(s, bytes, bytes, L); else rc2::decrypt_blocks(s, bytes, bytes, L);
            } else {
                uint8_t bytes[8 * L];
                for (size_t i = 0; i < L; ++i) store(bytes + 8 * i, b[i]);
                if constexpr (Encrypt) rc2::encrypt_blocks(s, bytes, bytes, L); else rc2::decrypt_blocks(s, bytes, bytes, L);
                for (size_t i = 0; i < L; ++i) b[i] = load(bytes + 8 * i);
            }
        }
    };
};

}  // namespace ocelot
