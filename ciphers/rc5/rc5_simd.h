// RC5-32 on AVX2 lanes, for the directions whose blocks are all known up
// front (ECB, CBC and CFB decryption, CTR). A 256-bit register holds word A
// or word B of eight blocks, and several such groups run side by side: each
// half-round is a chain of about six dependent operations, so one group
// alone would leave the vector units idle most of the time. The rotation by
// a data-dependent count is two variable shifts (vpsllvd, vpsrlvd), which
// shift each lane by its own count.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ocelot::rc5::simd {

// Blocks in one pass of the lanes: four groups of eight.
inline constexpr size_t kBlocks = 32;

// Whether the processor has the lanes (and OCELOT_PORTABLE does not forbid
// them); asked once.
bool available();

// The whole passes of kBlocks that fit in blocks, from in to out (in may
// equal out), with s the expanded key of a Rounds-round schedule; returns
// the blocks done, a multiple of kBlocks, and 0 where the lanes are missing.
template <int Rounds>
size_t encrypt(const uint32_t* s, const uint8_t* in, uint8_t* out, size_t blocks);
template <int Rounds>
size_t decrypt(const uint32_t* s, const uint8_t* in, uint8_t* out, size_t blocks);

// As encrypt, with out = the encrypted blocks XOR data's (CTR: the keystream
// is used while it is in registers instead of stored and read back).
template <int Rounds>
size_t encrypt_xor(const uint32_t* s, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks);

// CTR over passes of kBlocks with the counter blocks made in the lanes'
// registers, not read from memory: the first pass's first block has the
// words a and b, and every block after it in these passes differs from it
// in the last byte alone (the caller keeps all of them within one run of
// that byte: its value plus passes * kBlocks at most 256). out = the
// keystream XOR data; returns the passes done, 0 where the lanes are missing.
template <int Rounds>
size_t encrypt_counters_xor(const uint32_t* s, uint32_t a, uint32_t b, const uint8_t* data, uint8_t* out,
                            size_t passes);

// CBC decryption over the whole passes of kBlocks in blocks, iv the
// ciphertext block before in's first, left at the last one done; in may
// equal out. Returns the blocks done, 0 where the lanes are missing.
template <int Rounds>
size_t cbc_decrypt(const uint32_t* s, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks);

// The same for CFB-64 decryption, from a block boundary: iv the ciphertext
// block before in's first (the feedback register), left at the last one done.
template <int Rounds>
size_t cfb_decrypt(const uint32_t* s, uint8_t* iv, const uint8_t* in, uint8_t* out, size_t blocks);

}  // namespace ocelot::rc5::simd
