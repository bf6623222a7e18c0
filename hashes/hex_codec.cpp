#include "hashes/hex_codec.h"

namespace ocelot::hex {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

// The value of a hex digit of either case, or -1.
int digit_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<unsigned char>(c | 0x20);   // ASCII letters to lower case; no digit is hit
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Both loops start on a cache line of their own, so that their speed does not
// depend on how much unrelated code the linker happens to put before them.
[[gnu::aligned(64)]] void encode(ByteView in, uint8_t* out) {
    for (const uint8_t b : in) {
        *out++ = static_cast<uint8_t>(kDigits[b >> 4]);
        *out++ = static_cast<uint8_t>(kDigits[b & 15]);
    }
}

[[gnu::aligned(64)]] HexRefusal decode(ByteView text, uint8_t* out) {
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = digit_value(text[i]);
        const int low = high < 0 ? -1 : digit_value(text[i + 1]);
        if (low < 0) return HexRefusal::NotHex;
        *out++ = static_cast<uint8_t>(high << 4 | low);
    }
    return HexRefusal::None;
}

}  // namespace ocelot::hex
