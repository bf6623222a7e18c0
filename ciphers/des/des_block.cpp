// DES's key schedule and its many-block functions.
//
// The many-block functions run kLanes blocks side by side: one block's round
// is a chain (XOR, lookups, XOR tree) that leaves most of the processor's
// load and ALU ports idle, and independent blocks fill them.
#include "ciphers/des/des_block.h"

#include <cstring>

#include "ciphers/des/des_bitslice.h"

namespace ocelot::des {
namespace {

// ---- key schedule ----
//
// Both permuted choices are done a nibble at a time through tables made at
// compile time from the standard's: PC1 takes the key to C and D, and PC2
// takes C and D straight to the round's Ka and Kb.

using NibbleTables = std::array<std::array<uint64_t, 16>, 16>;

// Key nibble m (bits 4m+1..4m+4 of the key) -> C in bits 32..59 and D in
// bits 0..27 of the result, each right-aligned with its bit 1 leftmost.
constexpr NibbleTables pc1_tables() {
    NibbleTables t{};
    for (int i = 0; i < 56; ++i) {
        const int key_bit = fips::kPermutedChoice1[i] - 1;   // 0-based, 0 leftmost
        const uint64_t to = i < 28 ? uint64_t{1} << (32 + 27 - i) : uint64_t{1} << (27 - (i - 28));
        const int nibble = key_bit / 4;
        const unsigned value_bit = 8u >> (key_bit % 4);
        for (unsigned v = 0; v < 16; ++v)
            if (v & value_bit) t[nibble][v] |= to;
    }
    return t;
}

// Where subkey bit j (0-based, 0 leftmost) goes: Ka in bits 0..31 of the
// result, Kb in bits 32..63.
constexpr uint64_t subkey_bit_place(int j) {
    const int s = j / 6, q = j % 6;
    const int table = kTableOfSBox[s];
    const int at = 8 * (table % 4) + 2 + (5 - q);
    return uint64_t{1} << (at + (table < 4 ? 0 : 32));
}

// Nibbles 0..6 are C's (bits 4m+1..4m+4 of C), 7..13 are D's.
constexpr NibbleTables pc2_tables() {
    NibbleTables t{};
    for (int j = 0; j < 48; ++j) {
        const int cd_bit = fips::kPermutedChoice2[j] - 1;   // 0..55, C then D
        const int nibble = cd_bit / 4;
        const unsigned value_bit = 8u >> (cd_bit % 4);
        for (unsigned v = 0; v < 16; ++v)
            if (v & value_bit) t[nibble][v] |= subkey_bit_place(j);
    }
    return t;
}

constexpr NibbleTables kPc1 = pc1_tables();
constexpr NibbleTables kPc2 = pc2_tables();

constexpr uint32_t kHalfMask = 0x0fffffff;

inline uint32_t rotl28(uint32_t x, int n) { return ((x << n) | (x >> (28 - n))) & kHalfMask; }

}  // namespace

// The lookups of one permuted choice are ORed as a tree, not one after the
// other, so that they overlap.
template <int First, int Count>
inline uint64_t gather(const NibbleTables& t, uint64_t from, int top) {
    if constexpr (Count == 1) {
        return t[First][(from >> (top - 4 * First)) & 15];
    } else {
        constexpr int half = Count / 2;
        return gather<First, half>(t, from, top) | gather<First + half, Count - half>(t, from, top);
    }
}

void set_key(Schedule& ks, const uint8_t key[8]) {
    const uint64_t k = (uint64_t{detail::load_be32(key)} << 32) | detail::load_be32(key + 4);
    const uint64_t cd = gather<0, 16>(kPc1, k, 60);
    uint32_t c = static_cast<uint32_t>(cd >> 32), d = static_cast<uint32_t>(cd) & kHalfMask;
#if defined(__GNUC__)
#pragma GCC unroll 16
#endif
    for (int round = 0; round < kRounds; ++round) {
        c = rotl28(c, fips::kShifts[round]);
        d = rotl28(d, fips::kShifts[round]);
        // C's nibbles index tables 0..6, D's 7..13: D is placed so that its
        // first nibble comes out as number 7.
        const uint64_t both = (uint64_t{c} << 28) | d;
        const uint64_t sub = gather<0, 14>(kPc2, both, 52);
        ks.k[2 * round] = static_cast<uint32_t>(sub);
        ks.k[2 * round + 1] = static_cast<uint32_t>(sub >> 32);
    }
}

void set_key(Ede2Schedule& ks, const uint8_t key[16]) {
    set_key(ks.k1, key);
    set_key(ks.k2, key + 8);
}

void set_key(Ede3Schedule& ks, const uint8_t* key, bool three_keys) {
    set_key(ks.k1, key);
    set_key(ks.k2, key + 8);
    if (three_keys) set_key(ks.k3, key + 16); else ks.k3 = ks.k1;
}

void set_key(DesxSchedule& ks, const uint8_t key[24]) {
    set_key(ks.k, key);
    std::memcpy(ks.pre, key + 8, 8);
    std::memcpy(ks.post, key + 16, 8);
    ks.pre_halves = HalvesRegisters<DesxSchedule>::load(ks.pre);
    ks.post_halves = HalvesRegisters<DesxSchedule>::load(ks.post);
}

namespace {

// ---- several blocks side by side ----

template <size_t L>
struct Lanes {
    uint32_t l[L], r[L];

    void load(const uint8_t* in) {
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) {
            l[i] = detail::load_be32(in + 8 * i);
            r[i] = detail::load_be32(in + 8 * i + 4);
            detail::initial_permutation(l[i], r[i]);
        }
    }
    // After an odd number of sixteen-round passes the block is (r, l).
    void store(uint8_t* out) {
        OCELOT_UNROLL_LANES
        for (size_t i = 0; i < L; ++i) {
            detail::final_permutation(r[i], l[i]);
            detail::store_be32(out + 8 * i, r[i]);
            detail::store_be32(out + 8 * i + 4, l[i]);
        }
    }
};

// Four blocks side by side: measured fastest (docs/performance.md, "Lane
// counts and thresholds").
constexpr size_t kLanes = 4;

template <bool Forward>
struct Single {
    const Schedule& ks;
    template <size_t L>
    void run(Lanes<L>& x) const { detail::lane_rounds<Forward>(x.l, x.r, ks); }
    void one(const uint8_t* in, uint8_t* out) const { detail::crypt_block<Forward>(ks, in, out); }
    void batches(const uint8_t* in, uint8_t* out, size_t n) const {
        if (Forward) bitslice::encrypt(ks, in, out, n); else bitslice::decrypt(ks, in, out, n);
    }
};

template <bool Encrypt, class S>
struct Ede {
    const S& ks;
    template <size_t L>
    void run(Lanes<L>& x) const {
        detail::lane_rounds<Encrypt>(x.l, x.r, Encrypt ? ks.k1 : third(ks));
        detail::lane_rounds<!Encrypt>(x.r, x.l, ks.k2);
        detail::lane_rounds<Encrypt>(x.l, x.r, Encrypt ? third(ks) : ks.k1);
    }
    void one(const uint8_t* in, uint8_t* out) const { detail::crypt_block<Encrypt>(ks, in, out); }
    void batches(const uint8_t* in, uint8_t* out, size_t n) const {
        if (Encrypt) bitslice::encrypt(ks, in, out, n); else bitslice::decrypt(ks, in, out, n);
    }
};

template <class C>
void table_form(const C& c, const uint8_t* in, uint8_t* out, size_t blocks) {
    for (; blocks >= kLanes; blocks -= kLanes, in += 8 * kLanes, out += 8 * kLanes) {
        Lanes<kLanes> x;
        x.load(in);
        c.run(x);
        x.store(out);
    }
    for (; blocks > 0; --blocks, in += 8, out += 8) c.one(in, out);
}

// Fewer blocks than this go by table; from here on a bitsliced batch padded
// out to full size is quicker (a batch costs about what the table form takes
// for kPaddedFrom blocks, measured for DES and triple DES alike: see
// docs/performance.md, "Lane counts and thresholds").
constexpr size_t kPaddedFrom = 48;

// Whole batches bitsliced where the processor allows; what is left, as one
// more padded batch or by table, whichever is quicker for its size.
template <class C>
void many(const C& c, const uint8_t* in, uint8_t* out, size_t blocks) {
    if (blocks >= kPaddedFrom && bitslice::available()) {
        const size_t batches = blocks / bitslice::kBatchBlocks;
        c.batches(in, out, batches);
        const size_t done = batches * bitslice::kBatchBlocks;
        in += 8 * done;
        out += 8 * done;
        blocks -= done;
        if (blocks >= kPaddedFrom) {
            uint8_t buffer[8 * bitslice::kBatchBlocks] = {};
            std::memcpy(buffer, in, 8 * blocks);
            c.batches(buffer, buffer, 1);
            std::memcpy(out, buffer, 8 * blocks);
            return;
        }
    }
    table_form(c, in, out, blocks);
}

}  // namespace

void encrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    many(Single<true>{ks}, in, out, blocks);
}
void decrypt_blocks(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    many(Single<false>{ks}, in, out, blocks);
}
void encrypt_blocks(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    many(Ede<true, Ede2Schedule>{ks}, in, out, blocks);
}
void decrypt_blocks(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    many(Ede<false, Ede2Schedule>{ks}, in, out, blocks);
}
void encrypt_blocks(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    many(Ede<true, Ede3Schedule>{ks}, in, out, blocks);
}
void decrypt_blocks(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    many(Ede<false, Ede3Schedule>{ks}, in, out, blocks);
}

namespace {

// DESX a batch at a time, so that the whitened blocks are still in the
// cache when DES and the second whitening come to them.
template <bool Encrypt>
void desx_blocks(const DesxSchedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    const uint8_t* first = Encrypt ? ks.pre : ks.post;
    const uint8_t* last = Encrypt ? ks.post : ks.pre;
    while (blocks > 0) {
        const size_t n = blocks < kBatchBlocks ? blocks : kBatchBlocks;
        for (size_t i = 0; i < n; ++i) detail::whiten(in + 8 * i, first, out + 8 * i);
        many(Single<Encrypt>{ks.k}, out, out, n);
        for (size_t i = 0; i < n; ++i) detail::whiten(out + 8 * i, last, out + 8 * i);
        in += 8 * n;
        out += 8 * n;
        blocks -= n;
    }
}

}  // namespace

void encrypt_blocks(const DesxSchedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    desx_blocks<true>(ks, in, out, blocks);
}
void decrypt_blocks(const DesxSchedule& ks, const uint8_t* in, uint8_t* out, size_t blocks) {
    desx_blocks<false>(ks, in, out, blocks);
}

// Last in the file, so that CTR's code shifts none of the other modes'.
void encrypt_blocks_xor(const Schedule& ks, uint8_t* counters, const uint8_t* data, uint8_t* out, size_t blocks) {
    if (blocks >= bitslice::kBatchBlocks && bitslice::available()) {
        const size_t batches = blocks / bitslice::kBatchBlocks;
        bitslice::encrypt_xor(ks, counters, data, out, batches);
        const size_t done = batches * bitslice::kBatchBlocks;
        counters += 8 * done, data += 8 * done, out += 8 * done, blocks -= done;
    }
    many(Single<true>{ks}, counters, counters, blocks);
    for (; blocks > 0; --blocks, counters += 8, data += 8, out += 8)
        for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(data[i] ^ counters[i]);
}

}  // namespace ocelot::des
