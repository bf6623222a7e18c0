// IDEA's rounds on SIMD lanes: the word i of 8 blocks (SSE2) or 16 blocks
// (AVX2) side by side in one vector of 16-bit lanes, each block in its own
// lane, so that the rounds run on whole vectors. For the directions with no
// chain between blocks; the portable rounds in idea.h do the rest.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ocelot::idea::simd {

// Which vector width the processor allows (and OCELOT_PORTABLE=1 does not
// forbid): 16 blocks at a time with AVX2, 8 with SSE2, 0 for none.
size_t width();

// The first (blocks / 8) * 8 blocks, or (blocks / 16) * 16 for AVX2, of in
// through the rounds under the subkeys k, to out (in may equal out); returns
// how many blocks that was. Only call the form width() allows.
size_t crypt_sse2(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks);
size_t crypt_avx2(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks);

// The widest allowed form, or nothing (0) where there is none.
size_t crypt(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks);

// The same with out = the result XOR data's blocks (CTR: the keystream is
// used while in registers instead of stored and read back).
size_t crypt_xor_sse2(const uint16_t* k, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks);
size_t crypt_xor_avx2(const uint16_t* k, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks);
size_t crypt_xor(const uint16_t* k, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks);

}  // namespace ocelot::idea::simd
