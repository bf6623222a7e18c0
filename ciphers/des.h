// DES and two-key triple DES (EDE with K1, K2, K1) for the modes, on the
// module's own DES (des_block.h): ECB takes the many-block functions, which
// go bitsliced where the processor allows; CBC and CFB chain in the
// register form, the permuted halves, so that the initial and final
// permutations stay off the chain that encryption waits on, and decrypt
// four blocks side by side by table.
#pragma once
#include "ciphers/block_policy.h"
#include "ciphers/des_block.h"

namespace ocelot {

template <class S>
struct DesFamilyPolicy {
    using Schedule = S;
    static constexpr size_t kLanes = des::HalvesRegisters<S>::kLanes;
    OCELOT_KERNEL_INLINE static void encrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        des::encrypt_block(s, in, out);
    }
    OCELOT_KERNEL_INLINE static void decrypt_block(const Schedule& s, const uint8_t* in, uint8_t* out) {
        des::decrypt_block(s, in, out);
    }
    static void encrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
        des::encrypt_blocks(s, in, out, blocks);
    }
    static void decrypt_blocks(const Schedule& s, const uint8_t* in, uint8_t* out, size_t blocks) {
        des::decrypt_blocks(s, in, out, blocks);
    }
    using Registers = des::HalvesRegisters<S>;
};

using DesPolicy = DesFamilyPolicy<des::Schedule>;
using Des3Policy = DesFamilyPolicy<des::Ede2Schedule>;

}  // namespace ocelot
