// CAST-128 from RFC 2144: the key schedule of section 2.4 (the block code is
// inline in cast128_core.h).
#include "ciphers/cast128_core.h"

#include <utility>

namespace ocelot::cast128 {
namespace {

uint32_t s5(uint8_t i) { return tables::kCastS[4][i]; }
uint32_t s6(uint8_t i) { return tables::kCastS[5][i]; }
uint32_t s7(uint8_t i) { return tables::kCastS[6][i]; }
uint32_t s8(uint8_t i) { return tables::kCastS[7][i]; }

uint32_t word(const uint8_t* b) { return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3]; }

void put(uint8_t* b, uint32_t w) {
    b[0] = static_cast<uint8_t>(w >> 24);
    b[1] = static_cast<uint8_t>(w >> 16);
    b[2] = static_cast<uint8_t>(w >> 8);
    b[3] = static_cast<uint8_t>(w);
}

// The x -> z step of the key schedule (the first four lines of each group).
void x_to_z(const uint8_t* x, uint8_t* z) {
    put(z + 0, word(x + 0) ^ s5(x[0xD]) ^ s6(x[0xF]) ^ s7(x[0xC]) ^ s8(x[0xE]) ^ s7(x[0x8]));
    put(z + 4, word(x + 8) ^ s5(z[0x0]) ^ s6(z[0x2]) ^ s7(z[0x1]) ^ s8(z[0x3]) ^ s8(x[0xA]));
    put(z + 8, word(x + 12) ^ s5(z[0x7]) ^ s6(z[0x6]) ^ s7(z[0x5]) ^ s8(z[0x4]) ^ s5(x[0x9]));
    put(z + 12, word(x + 4) ^ s5(z[0xA]) ^ s6(z[0x9]) ^ s7(z[0xB]) ^ s8(z[0x8]) ^ s6(x[0xB]));
}

// The z -> x step.
void z_to_x(const uint8_t* z, uint8_t* x) {
    put(x + 0, word(z + 8) ^ s5(z[0x5]) ^ s6(z[0x7]) ^ s7(z[0x4]) ^ s8(z[0x6]) ^ s7(z[0x0]));
    put(x + 4, word(z + 0) ^ s5(x[0x0]) ^ s6(x[0x2]) ^ s7(x[0x1]) ^ s8(x[0x3]) ^ s8(z[0x2]));
    put(x + 8, word(z + 4) ^ s5(x[0x7]) ^ s6(x[0x6]) ^ s7(x[0x5]) ^ s8(x[0x4]) ^ s5(z[0x1]));
    put(x + 12, word(z + 12) ^ s5(x[0xA]) ^ s6(x[0x9]) ^ s7(x[0xB]) ^ s8(x[0x8]) ^ s6(z[0x3]));
}

// Four subkeys from one intermediate array. The RFC's four groups differ
// only in which array they read and in these indices: per subkey, the
// bytes for S5..S8 and the one for the fifth term, whose box is S5..S8 in
// turn for the four subkeys.
struct Pick {
    uint8_t a, b, c, d, e;
};
void subkeys(const uint8_t* t, const Pick (&p)[4], uint32_t* k) {
    k[0] = s5(t[p[0].a]) ^ s6(t[p[0].b]) ^ s7(t[p[0].c]) ^ s8(t[p[0].d]) ^ s5(t[p[0].e]);
    k[1] = s5(t[p[1].a]) ^ s6(t[p[1].b]) ^ s7(t[p[1].c]) ^ s8(t[p[1].d]) ^ s6(t[p[1].e]);
    k[2] = s5(t[p[2].a]) ^ s6(t[p[2].b]) ^ s7(t[p[2].c]) ^ s8(t[p[2].d]) ^ s7(t[p[2].e]);
    k[3] = s5(t[p[3].a]) ^ s6(t[p[3].b]) ^ s7(t[p[3].c]) ^ s8(t[p[3].d]) ^ s8(t[p[3].e]);
}

constexpr Pick kFromZ1[4] = {{0x8, 0x9, 0x7, 0x6, 0x2}, {0xA, 0xB, 0x5, 0x4, 0x6},
                             {0xC, 0xD, 0x3, 0x2, 0x9}, {0xE, 0xF, 0x1, 0x0, 0xC}};
constexpr Pick kFromX1[4] = {{0x3, 0x2, 0xC, 0xD, 0x8}, {0x1, 0x0, 0xE, 0xF, 0xD},
                             {0x7, 0x6, 0x8, 0x9, 0x3}, {0x5, 0x4, 0xA, 0xB, 0x7}};
constexpr Pick kFromZ2[4] = {{0x3, 0x2, 0xC, 0xD, 0x9}, {0x1, 0x0, 0xE, 0xF, 0xC},
                             {0x7, 0x6, 0x8, 0x9, 0x2}, {0x5, 0x4, 0xA, 0xB, 0x6}};
constexpr Pick kFromX2[4] = {{0x8, 0x9, 0x7, 0x6, 0x3}, {0xA, 0xB, 0x5, 0x4, 0x7},
                             {0xC, 0xD, 0x3, 0x2, 0x8}, {0xE, 0xF, 0x1, 0x0, 0xD}};

}  // namespace

void set_key(Schedule& ks, const uint8_t* key, size_t length) {
    if (length > kMaxKeyBytes) length = kMaxKeyBytes;
    uint8_t x[16] = {}, z[16];
    for (size_t i = 0; i < length; ++i) x[i] = key[i];

    // K1..K32 in two identical halves, the second carrying on from the x
    // the first left behind.
    uint32_t k[32];
    for (int half = 0; half < 2; ++half) {
        uint32_t* out = k + 16 * half;
        x_to_z(x, z);
        subkeys(z, kFromZ1, out + 0);
        z_to_x(z, x);
        subkeys(x, kFromX1, out + 4);
        x_to_z(x, z);
        subkeys(z, kFromZ2, out + 8);
        z_to_x(z, x);
        subkeys(x, kFromX2, out + 12);
    }
    constexpr uint32_t kExtra[3] = {detail::kTypeRotation<1>, detail::kTypeRotation<2>, detail::kTypeRotation<3>};
    for (int i = 0; i < 16; ++i) {
        ks.km[i] = k[i];
        ks.kr[i] = (k[16 + i] + kExtra[i % 3]) & 31;
    }
    ks.short_key = length <= kShortKeyBytes;
}

}  // namespace ocelot::cast128
