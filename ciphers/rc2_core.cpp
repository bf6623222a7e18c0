// RC2 from RFC 2268: the key expansion of section 2, and the bulk functions
// over the inline rounds of rc2_core.h, chosen at run time between the SSE2 and AVX2 forms.
#include "ciphers/rc2_core.h"

#include "ciphers/cpu_features.h"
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

namespace {

using Bulk = void (*)(const Schedule&, const uint8_t*, uint8_t*, size_t);

template <bool Encrypt>
void portable_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    feistel::run_groups<kPortableLanes>(in, out, blocks, [&ks]<size_t L>(const uint8_t* i, uint8_t* o) {
        crypt_group<L, Encrypt>(ks, i, o);
    });
}

#if defined(__GNUC__) && defined(__x86_64__)
// Compiled for AVX2 and reached only when the processor has it. Only the
// whole groups are done here, each one the always-inlined group code
// instantiated at a lane count nothing else uses, so no out-of-line copy of
// a shared inline function is ever built for AVX2; the tail goes to the
// portable code.
template <bool Encrypt>
__attribute__((target("avx2"))) void avx2_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    for (; blocks >= kAvx2Lanes; blocks -= kAvx2Lanes, in += kAvx2Lanes * 8, out += kAvx2Lanes * 8)
        crypt_group<kAvx2Lanes, Encrypt>(ks, in, out);
    portable_blocks<Encrypt>(ks, in, out, blocks);
}

template <bool Encrypt>
Bulk choose() {
    return cpu::use_avx2() ? avx2_blocks<Encrypt> : portable_blocks<Encrypt>;
}
#else
template <bool Encrypt>
Bulk choose() {
    return portable_blocks<Encrypt>;
}
#endif

}  // namespace

void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    static const Bulk bulk = choose<true>();
    bulk(ks, in, out, blocks);
}

void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    static const Bulk bulk = choose<false>();
    bulk(ks, in, out, blocks);
}

}  // namespace ocelot::rc2
