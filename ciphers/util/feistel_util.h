// What the module's Blowfish, CAST-128 and RC2 share: word loads and stores
// in a fixed byte order (words.h's, and RC2's 16-bit ones), the driver that runs a cipher's group
// function over any number of blocks, L at a time, and the byte side of the
// two ciphers that hold a block as two big-endian words.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ciphers/util/words.h"

namespace ocelot::feistel {

// Returns x unchanged, but hides where it came from, so that the compiler
// keeps a sum grouped the way it was written: its reassociation does not
// know which operands arrive late.
OCELOT_ALWAYS_INLINE uint32_t grouped(uint32_t x) {
#if defined(__GNUC__)
    asm("" : "+r"(x));
#endif
    return x;
}

using words::load_be32;
using words::load_le64;
using words::store_be32;
using words::store_le64;

OCELOT_ALWAYS_INLINE uint16_t load_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

OCELOT_ALWAYS_INLINE void store_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Runs Group<L>(in, out) over whole groups of L blocks, then the rest one
// block at a time through Group<1>. A group reads all of its input before it
// writes anything, so in == out works; other overlaps are not supported.
template <size_t L, class Group>
OCELOT_ALWAYS_INLINE void run_groups(const uint8_t* in, uint8_t* out, size_t blocks, Group&& group) {
    for (; blocks >= L; blocks -= L, in += L * kBlockBytes, out += L * kBlockBytes)
        group.template operator()<L>(in, out);
    for (; blocks > 0; --blocks, in += kBlockBytes, out += kBlockBytes) group.template operator()<1>(in, out);
}

// L consecutive blocks from in to out for a cipher whose rounds work on a
// block as two big-endian 32-bit words (Blowfish, CAST-128): its
// encrypt_words or decrypt_words, found beside its Schedule, runs on the
// halves in place, and the output block is (r, l), as the last round of
// both leaves it.
template <size_t L, bool Encrypt, class Schedule>
OCELOT_ALWAYS_INLINE void crypt_word_pairs(const Schedule& ks, const uint8_t* in, uint8_t* out) {
    uint32_t l[L], r[L];
    OCELOT_UNROLL_ALL
    for (size_t i = 0; i < L; ++i) {
        l[i] = load_be32(in + kBlockBytes * i);
        r[i] = load_be32(in + kBlockBytes * i + 4);
    }
    if constexpr (Encrypt) encrypt_words(ks, l, r); else decrypt_words(ks, l, r);
    OCELOT_UNROLL_ALL
    for (size_t i = 0; i < L; ++i) {
        store_be32(out + kBlockBytes * i, r[i]);
        store_be32(out + kBlockBytes * i + 4, l[i]);
    }
}

// Any number of such blocks, Lanes side by side, the rest one at a time.
template <size_t Lanes, bool Encrypt, class Schedule>
OCELOT_ALWAYS_INLINE void crypt_word_pair_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out,
                                                 size_t blocks) {
    run_groups<Lanes>(in, out, blocks, [&ks]<size_t L>(const uint8_t* i, uint8_t* o) {
        crypt_word_pairs<L, Encrypt>(ks, i, o);
    });
}

}  // namespace ocelot::feistel
