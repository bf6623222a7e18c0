// RC4: one step of the keystream per byte, each a chain through the table
// (the swap's stores feed the next step's loads), so the loop keeps the
// indices in registers, makes eight keystream bytes into one word and xors
// them with eight input bytes at once, which leaves the table's two loads
// and two stores per byte as the only other memory traffic.
#include "ciphers/rc4_stream.h"

#include <bit>
#include <cstring>

namespace ocelot::rc4 {
namespace {

// One keystream byte: the swap, then the entry the two swapped values point
// at. The indices run on unreduced, as only their low byte is ever used: the
// chain from one step's j to the next is then the one add, and the reduction
// is the address's alone.
inline uint32_t next(uint32_t* s, uint32_t& i, uint32_t& j) {
    i += 1;
    const uint32_t ti = s[i & 0xFF];
    j += ti;
    const uint32_t tj = s[j & 0xFF];
    s[i & 0xFF] = tj;
    s[j & 0xFF] = ti;
    return s[(ti + tj) & 0xFF];
}

}  // namespace

void set_key(State& st, const uint8_t* key, size_t n) {
    if (n > 256) n = 256;
    for (uint32_t k = 0; k < 256; ++k) st.s[k] = k;
    uint32_t j = 0;
    size_t at = 0;
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t t = st.s[k];
        j = (j + t + key[at]) & 0xFF;
        st.s[k] = st.s[j];
        st.s[j] = t;
        if (++at == n) at = 0;
    }
    st.x = 0;
    st.y = 0;
}

void crypt(State& st, const uint8_t* in, uint8_t* out, size_t n) {
    uint32_t* s = st.s;
    uint32_t i = st.x, j = st.y;
    for (; n >= 8; n -= 8, in += 8, out += 8) {
        uint64_t stream = 0;
        for (int k = 0; k < 8; ++k) stream |= static_cast<uint64_t>(next(s, i, j)) << (8 * k);
        if constexpr (std::endian::native == std::endian::big) stream = __builtin_bswap64(stream);
        uint64_t block;
        std::memcpy(&block, in, 8);
        block ^= stream;
        std::memcpy(out, &block, 8);
    }
    for (; n != 0; --n) *out++ = static_cast<uint8_t>(*in++ ^ next(s, i, j));
    st.x = i & 0xFF;
    st.y = j & 0xFF;
}

}  // namespace ocelot::rc4
