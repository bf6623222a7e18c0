// What the core's ciphers and digests share at the lowest level: the block
// size, the macros that keep a kernel inlined and its lane loops unrolled,
// and words in and out of byte blocks, in the two byte orders the ciphers
// use (and little-endian 64-bit words, for the hex codec and RC2). Each is
// defined here once; the cipher headers take them from here.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// OCELOT_ALWAYS_INLINE and OCELOT_KERNEL_INLINE: a kernel inlined into the
// mode loops, however large, so that a chained block stays in registers
// (called out of line, its words would go through memory on every call, on
// the chain CBC and CFB wait on). OCELOT_UNROLL_ALL and OCELOT_UNROLL_LANES:
// loops over a fixed, small count unrolled whole, so that each lane lives in
// registers; GCC does not always do that by itself.
#if defined(__GNUC__)
#define OCELOT_ALWAYS_INLINE inline __attribute__((always_inline))
#define OCELOT_KERNEL_INLINE [[gnu::always_inline]] inline
#define OCELOT_UNROLL_ALL _Pragma("GCC unroll 16")
#define OCELOT_UNROLL_LANES _Pragma("GCC unroll 16")
#else
#define OCELOT_ALWAYS_INLINE inline
#define OCELOT_KERNEL_INLINE inline
#define OCELOT_UNROLL_ALL
#define OCELOT_UNROLL_LANES
#endif

namespace ocelot {

// The one block size: every cipher here has a 64-bit block.
inline constexpr size_t kBlockBytes = 8;

}  // namespace ocelot

namespace ocelot::words {

// On little-endian machines through memcpy, so that a word moves as one load
// or store: GCC turned the byte-by-byte form of the store into four
// single-byte stores.
inline uint32_t load_le32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    } else {
        return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
    }
}

inline void store_le32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
}

// One word-sized access either way, never four byte-sized ones: a block
// that a mode keeps in a local then stays one register per word, and a load
// can take its bytes from the store before it.
inline uint32_t swap32(uint32_t v) {
#if defined(__GNUC__)
    return __builtin_bswap32(v);
#else
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
#endif
}

// Eight bytes as one little-endian word, for code that works on a word's
// bytes side by side.
OCELOT_ALWAYS_INLINE uint64_t load_le64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

OCELOT_ALWAYS_INLINE void store_le64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// Always inlined, since the kernels' rounds load and store their blocks
// through these: the modes copy blocks as two 32-bit halves too, so a block
// just written is forwarded from the store buffer whole.
OCELOT_ALWAYS_INLINE uint32_t load_be32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}

OCELOT_ALWAYS_INLINE void store_be32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

// Eight bytes as one big-endian word: the modes' shift registers and CTR's
// counter block.
OCELOT_ALWAYS_INLINE uint64_t load_be64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

OCELOT_ALWAYS_INLINE void store_be64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

}  // namespace ocelot::words
