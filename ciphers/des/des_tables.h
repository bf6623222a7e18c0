// DES's tables as the standard prints them (bit 1 is the leftmost, most
// significant bit), and the round tables the cipher runs on, derived from
// them at compile time.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ocelot::des {

namespace fips {

inline constexpr uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// E: the 48 bits the expansion takes from the 32 of R.
inline constexpr uint8_t kExpansion[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

inline constexpr uint8_t kPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// S1..S8, each four rows of sixteen; the row is input bits 1 and 6, the
// column bits 2 to 5.
inline constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Permuted choice 1: the 56 key bits that make C (the first 28) and D.
inline constexpr uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Permuted choice 2: the 48 bits of C and D (numbered 1..56) in a subkey.
inline constexpr uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotations of C and D before each round's subkey.
inline constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

}  // namespace fips

// Where each S-box's input sits in the round: S-box s (0-based) reads bits
// 2..7 of byte kLookupByte[s] of u = R ^ Ka (odd S-boxes, s even) or of
// t = (R >>> 4) ^ Kb (even S-boxes), R held rotated right by one. Table
// number j in kSpTables is (word, byte) = (j / 4, j % 4).
inline constexpr int kTableOfSBox[8] = {3, 6, 2, 5, 1, 4, 0, 7};

namespace build {

constexpr uint32_t bit32(int n) { return uint32_t{1} << (32 - n); }  // the standard's bit n of a word

// S-box s's four output bits at their place in the 32-bit word, through P.
constexpr uint32_t s_then_p(int s, unsigned six) {
    const unsigned row = ((six >> 4) & 2) | (six & 1);
    const unsigned col = (six >> 1) & 15;
    const uint32_t before_p = uint32_t{fips::kSBoxes[s][row * 16 + col]} << (28 - 4 * s);
    uint32_t after_p = 0;
    for (int i = 0; i < 32; ++i)
        if (before_p & bit32(fips::kPermutation[i])) after_p |= bit32(i + 1);
    return after_p;
}

using SpTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SpTables sp_tables() {
    SpTables t{};
    for (int s = 0; s < 8; ++s)
        for (unsigned b = 0; b < 256; ++b) t[kTableOfSBox[s]][b] = std::rotr(s_then_p(s, b >> 2), 1);
    return t;
}

}  // namespace build

inline constexpr build::SpTables kSpTables = build::sp_tables();

namespace build {

using DoubledSpTables = std::array<std::array<uint64_t, 256>, 8>;

// Each entry w as (w >>> 4) : w, for the rounds that carry a half and its
// rotation side by side (des_block.h, doubled): table j is indexed by byte j
// of that 64-bit word, whose bytes 0..3 are u's and 4..7 are t's.
constexpr DoubledSpTables doubled_sp_tables() {
    DoubledSpTables t{};
    for (int j = 0; j < 8; ++j)
        for (unsigned b = 0; b < 256; ++b) {
            const uint32_t w = kSpTables[j][b];
            t[j][b] = uint64_t{std::rotr(w, 4)} << 32 | w;
        }
    return t;
}

}  // namespace build

inline constexpr build::DoubledSpTables kSpDoubled = build::doubled_sp_tables();

namespace build {

// The layout above, checked against E: every input bit of every S-box is
// where the standard's expansion takes it from.
constexpr bool lookup_layout_matches_expansion() {
    for (int s = 0; s < 8; ++s) {
        const int table = kTableOfSBox[s];
        const int extra_rotation = table < 4 ? 0 : 4;   // t is R rotated right by four more
        for (int j = 0; j < 6; ++j) {
            const int n = fips::kExpansion[6 * s + j];           // bit n of R, n = 1 leftmost
            const int in_held_r = ((32 - n) - 1 + 32) % 32;      // R held rotated right by one
            const int in_word = (in_held_r - extra_rotation + 32) % 32;
            if (in_word != 8 * (table % 4) + 2 + (5 - j)) return false;
        }
    }
    return true;
}
static_assert(lookup_layout_matches_expansion());

// A mistyped S-box entry almost always breaks this: every row of every box
// holds each of 0..15 once.
constexpr bool s_box_rows_are_permutations() {
    for (const auto& box : fips::kSBoxes)
        for (int row = 0; row < 4; ++row) {
            unsigned seen = 0;
            for (int col = 0; col < 16; ++col) seen |= 1u << box[row * 16 + col];
            if (seen != 0xffff) return false;
        }
    return true;
}
static_assert(s_box_rows_are_permutations());

}  // namespace build

}  // namespace ocelot::des
