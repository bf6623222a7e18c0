// DES, triple DES (EDE with K1, K2, K1 or K1, K2, K3) and DESX for the
// modes, on the module's own DES (des_block.h).
//
// The parallel directions (ECB, CBC and CFB decryption) take the blocks as
// bytes, in batches of the bitsliced form's 256 blocks where there are that
// many (the many-block functions bitslice them where the processor allows),
// then four at a time by table. CBC and CFB encryption chain in the permuted
// halves instead (ChainRegisters), so that the initial and final
// permutations stay off the chain each block waits on.
#pragma once
#include "ciphers/engine/core_policy.h"
#include "ciphers/des/des_block.h"

namespace ocelot {

template <class S>
struct DesFamilyPolicy : CorePolicy<S, des::kBatchBlocks> {
    static constexpr size_t kTailLanes = 4;
    using ChainRegisters = des::HalvesRegisters<S>;

    // CTR in one pass over each bitsliced batch, where the core has it
    // (single DES, whose batches are quick enough for the XOR pass to show).
    static void encrypt_blocks_xor(const S& s, uint8_t* counters, const uint8_t* data, uint8_t* out, size_t blocks)
        requires requires { des::encrypt_blocks_xor(s, counters, data, out, blocks); }
    {
        des::encrypt_blocks_xor(s, counters, data, out, blocks);
    }
};

using DesPolicy = DesFamilyPolicy<des::Schedule>;
using Des3Policy = DesFamilyPolicy<des::Ede2Schedule>;
using Des3KeyPolicy = DesFamilyPolicy<des::Ede3Schedule>;
using DesxPolicy = DesFamilyPolicy<des::DesxSchedule>;

}  // namespace ocelot
