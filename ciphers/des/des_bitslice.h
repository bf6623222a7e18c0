// Bitsliced DES for processors with AVX2: 256 blocks at once, each 256-bit
// register holding one bit position of all of them, the S-boxes computed as
// logic (des_sbox_circuits.h) instead of looked up. The permutations and the
// expansion cost nothing here, they only say which register is which, and
// nothing depends on the data but the data.
//
// Used for the many-block functions when the processor reports AVX2 and the
// environment variable OCELOT_PORTABLE is not 1, from 48 blocks on (a
// shorter last batch is padded out); the table form does the rest and runs
// everywhere.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ciphers/des/des_block.h"

namespace ocelot::des::bitslice {

constexpr size_t kBatchBlocks = des::kBatchBlocks;

// Whether the functions below may run; decided once per process.
bool available();

// batches * kBatchBlocks blocks; in may equal out.
void encrypt(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches);
void decrypt(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches);
void encrypt(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches);
void decrypt(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches);
void encrypt(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches);
void decrypt(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches);

// As encrypt, with out = the encrypted blocks XOR data's (CTR: the keystream
// is XORed in while the batch is in registers instead of stored and read back).
void encrypt_xor(const Schedule& ks, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t batches);

}  // namespace ocelot::des::bitslice
