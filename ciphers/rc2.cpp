// RC2 from RFC 2268: the key expansion of section 2, and the bulk functions
// over the inline rounds of rc2.h.
#include "ciphers/rc2.h"

#include "ciphers/feistel_tables.h"

namespace ocelot::rc2 {

void set_key(Schedule& ks, const uint8_t* key, size_t length, int effective_bits) {
    if (length > kMaxKeyBytes) length = kMaxKeyBytes;
    if (effective_bits <= 0 || effective_bits > kMaxEffectiveBits) effective_bits = kMaxEffectiveBits;
    const uint8_t* pi = tables::kRc2PiTable;

    uint8_t l[128];
    for (size_t i = 0; i < length; ++i) l[i] = key[i];
    for (size_t i = length; i < 128; ++i) l[i] = pi[static_cast<uint8_t>(l[i - 1] + l[i - length])];

    // Only the last T8 bytes carry the effective key, and TM trims the first
    // of them to the effective bit count.
    const size_t t8 = static_cast<size_t>(effective_bits + 7) / 8;
    const unsigned tm = 0xFFu >> (8 * t8 - static_cast<size_t>(effective_bits));
    l[128 - t8] = pi[l[128 - t8] & tm];
    for (size_t i = 128 - t8; i-- > 0;) l[i] = pi[l[i + 1] ^ l[i + t8]];

    for (int i = 0; i < 64; ++i) ks.k[i] = static_cast<uint16_t>(l[2 * i] | (l[2 * i + 1] << 8));
}

void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    feistel::run_groups<kLanes>(in, out, blocks, [&ks]<size_t L>(const uint8_t* i, uint8_t* o) {
        crypt_group<L, true>(ks, i, o);
    });
}

void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    feistel::run_groups<kLanes>(in, out, blocks, [&ks]<size_t L>(const uint8_t* i, uint8_t* o) {
        crypt_group<L, false>(ks, i, o);
    });
}

}  // namespace ocelot::rc2
