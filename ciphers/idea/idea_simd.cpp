#include "ciphers/idea/idea_simd.h"

#include "ciphers/util/avx2_region.h"
#include "ciphers/util/cpu_features.h"
#include "ciphers/idea/idea.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define OCELOT_IDEA_SIMD 1
#include <immintrin.h>
#endif

#if defined(__GNUC__)
#define OCELOT_SIMD_INLINE [[gnu::always_inline]] inline
#else
#define OCELOT_SIMD_INLINE inline
#endif

namespace ocelot::idea::simd {

#if OCELOT_IDEA_SIMD

size_t width() {
    static const size_t w = cpu::use_avx2() ? 16 : cpu::use_sse2() ? 8 : 0;
    return w;
}

size_t crypt(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks) {
    switch (width()) {
        case 16: {
            const size_t done = crypt_avx2(k, in, out, blocks);
            return done + crypt_sse2(k, in + 8 * done, out + 8 * done, blocks - done);
        }
        case 8:
            return crypt_sse2(k, in, out, blocks);
        default:
            return 0;
    }
}

size_t crypt_xor(const uint16_t* k, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks) {
    switch (width()) {
        case 16: {
            const size_t done = crypt_xor_avx2(k, in, data, out, blocks);
            return done + crypt_xor_sse2(k, in + 8 * done, data + 8 * done, out + 8 * done, blocks - done);
        }
        case 8:
            return crypt_xor_sse2(k, in, data, out, blocks);
        default:
            return 0;
    }
}

// SSE2, which every x86-64 processor has.
namespace sse2 {
using V = __m128i;
OCELOT_SIMD_INLINE V zero() { return _mm_setzero_si128(); }
OCELOT_SIMD_INLINE V set1(uint16_t x) { return _mm_set1_epi16(static_cast<short>(x)); }
OCELOT_SIMD_INLINE V add(V a, V b) { return _mm_add_epi16(a, b); }
OCELOT_SIMD_INLINE V sub(V a, V b) { return _mm_sub_epi16(a, b); }
OCELOT_SIMD_INLINE V subs(V a, V b) { return _mm_subs_epu16(a, b); }
OCELOT_SIMD_INLINE V xor_(V a, V b) { return _mm_xor_si128(a, b); }
OCELOT_SIMD_INLINE V and_(V a, V b) { return _mm_and_si128(a, b); }
OCELOT_SIMD_INLINE V or_(V a, V b) { return _mm_or_si128(a, b); }
OCELOT_SIMD_INLINE V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
OCELOT_SIMD_INLINE V mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
OCELOT_SIMD_INLINE V cmpeq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
OCELOT_SIMD_INLINE V unpacklo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
OCELOT_SIMD_INLINE V unpackhi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
OCELOT_SIMD_INLINE V unpacklo32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
OCELOT_SIMD_INLINE V unpackhi32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
OCELOT_SIMD_INLINE V unpacklo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
OCELOT_SIMD_INLINE V unpackhi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
OCELOT_SIMD_INLINE V swap_bytes(V a) { return _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)); }
OCELOT_SIMD_INLINE V loadu(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
OCELOT_SIMD_INLINE void storeu(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<V*>(p), v); }
// 1 where x is not 0, else 0: SSE2 has no unsigned minimum.
OCELOT_SIMD_INLINE V nonzero_to_one(V x) { return _mm_sub_epi16(x, _mm_subs_epu16(x, _mm_set1_epi16(1))); }
// Two groups side by side: the blocks' sixteen vectors then fill the
// registers.
inline constexpr size_t kGroupsAtOnce = 2;
#include "ciphers/idea/idea_simd_kernel.h"
}  // namespace sse2

size_t crypt_sse2(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks) {
    return sse2::crypt_all<false>(k, in, out, nullptr, blocks);
}

size_t crypt_xor_sse2(const uint16_t* k, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks) {
    return sse2::crypt_all<true>(k, in, out, data, blocks);
}

}  // namespace ocelot::idea::simd

// From here on compiled for AVX2 and reached only when width() says so.
// Every header is included above this line, so that no inline function
// shared with the rest of the module is compiled for AVX2 here.
OCELOT_BEGIN_AVX2

namespace ocelot::idea::simd {
namespace avx2 {
using V = __m256i;
OCELOT_SIMD_INLINE V zero() { return _mm256_setzero_si256(); }
OCELOT_SIMD_INLINE V set1(uint16_t x) { return _mm256_set1_epi16(static_cast<short>(x)); }
OCELOT_SIMD_INLINE V add(V a, V b) { return _mm256_add_epi16(a, b); }
OCELOT_SIMD_INLINE V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
OCELOT_SIMD_INLINE V subs(V a, V b) { return _mm256_subs_epu16(a, b); }
OCELOT_SIMD_INLINE V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
OCELOT_SIMD_INLINE V and_(V a, V b) { return _mm256_and_si256(a, b); }
OCELOT_SIMD_INLINE V or_(V a, V b) { return _mm256_or_si256(a, b); }
OCELOT_SIMD_INLINE V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
OCELOT_SIMD_INLINE V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
OCELOT_SIMD_INLINE V cmpeq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
OCELOT_SIMD_INLINE V unpacklo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
OCELOT_SIMD_INLINE V unpackhi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
OCELOT_SIMD_INLINE V unpacklo32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
OCELOT_SIMD_INLINE V unpackhi32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
OCELOT_SIMD_INLINE V unpacklo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
OCELOT_SIMD_INLINE V unpackhi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
OCELOT_SIMD_INLINE V swap_bytes(V a) {
    const V order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,
                                     1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    return _mm256_shuffle_epi8(a, order);
}
OCELOT_SIMD_INLINE V loadu(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
OCELOT_SIMD_INLINE void storeu(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<V*>(p), v); }
OCELOT_SIMD_INLINE V nonzero_to_one(V x) { return _mm256_min_epu16(x, _mm256_set1_epi16(1)); }
// Two groups side by side, as for SSE2: with the subkeys in memory their
// eight vectors and the multiplications' temporaries fit the registers, and
// a third group's would not.
inline constexpr size_t kGroupsAtOnce = 2;
#include "ciphers/idea/idea_simd_kernel.h"
}  // namespace avx2

size_t crypt_avx2(const uint16_t* k, const uint8_t* in, uint8_t* out, size_t blocks) {
    return avx2::crypt_all<false>(k, in, out, nullptr, blocks);
}

size_t crypt_xor_avx2(const uint16_t* k, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t blocks) {
    return avx2::crypt_all<true>(k, in, out, data, blocks);
}

}  // namespace ocelot::idea::simd

OCELOT_END_AVX2

#else

namespace ocelot::idea::simd {

// Elsewhere the portable rounds do everything; these are never reached.
size_t width() { return 0; }
size_t crypt(const uint16_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
size_t crypt_sse2(const uint16_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
size_t crypt_avx2(const uint16_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
size_t crypt_xor(const uint16_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
size_t crypt_xor_sse2(const uint16_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t) { return 0; }
size_t crypt_xor_avx2(const uint16_t*, const uint8_t*, const uint8_t*, uint8_t*, size_t) { return 0; }

}  // namespace ocelot::idea::simd

#endif
