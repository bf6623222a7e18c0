#include "ciphers/des/des_bitslice.h"

#include <cstring>
#include <type_traits>

#include "ciphers/util/avx2_region.h"
#include "ciphers/util/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define OCELOT_DES_BITSLICE 1
#endif

namespace ocelot::des::bitslice {

#if OCELOT_DES_BITSLICE

bool available() { return cpu::use_avx2(); }

#else

// Elsewhere the table form does everything; these are never reached.
bool available() { return false; }
void encrypt(const Schedule&, const uint8_t*, uint8_t*, size_t) {}
void decrypt(const Schedule&, const uint8_t*, uint8_t*, size_t) {}
void encrypt(const Ede2Schedule&, const uint8_t*, uint8_t*, size_t) {}
void decrypt(const Ede2Schedule&, const uint8_t*, uint8_t*, size_t) {}
void encrypt(const Ede3Schedule&, const uint8_t*, uint8_t*, size_t) {}
void decrypt(const Ede3Schedule&, const uint8_t*, uint8_t*, size_t) {}
void encrypt_xor(const Schedule&, const uint8_t*, const uint8_t*, uint8_t*, size_t) {}

#endif

}  // namespace ocelot::des::bitslice

#if OCELOT_DES_BITSLICE

// Everything from here on is compiled for AVX2 and reached only through
// available(). Every header is included above this line, so that no inline
// function shared with the rest of the module is compiled for AVX2 here.
OCELOT_BEGIN_AVX2

#include "ciphers/des/des_sbox_circuits.h"

namespace ocelot::des::bitslice {
namespace {

// Four 64-bit lanes, each carrying 64 of the blocks.
typedef uint64_t V __attribute__((vector_size(32)));

constexpr int kSlices = 64;

// Each block is read as a little-endian 64-bit word, so after the transpose
// slot c holds the standard's bit 8 (7 - c / 8) + c % 8 + 1 (bytes reversed,
// bits within a byte in order). After the initial permutation, L's bit i + 1
// is slot l[i] and R's is slot r[i].
constexpr uint8_t slot_of_bit(int k) {   // k = 1..64
    return static_cast<uint8_t>(8 * (7 - (k - 1) / 8) + (k - 1) % 8);
}

struct Slots {
    uint8_t l[32], r[32];
};
constexpr Slots slots() {
    Slots s{};
    for (int i = 0; i < 32; ++i) {
        s.l[i] = slot_of_bit(fips::kInitialPermutation[i]);
        s.r[i] = slot_of_bit(fips::kInitialPermutation[32 + i]);
    }
    return s;
}
constexpr Slots kSlots = slots();

// For a round that computes a ^= f(b): the slot of each S-box input and of
// the bit of a each S-box output goes to (through P). Parity 0 is l ^= f(r).
struct RoundWiring {
    uint8_t in[48], out[32];
};
constexpr RoundWiring wiring(int parity) {
    RoundWiring w{};
    const uint8_t* a = parity == 0 ? kSlots.l : kSlots.r;
    const uint8_t* b = parity == 0 ? kSlots.r : kSlots.l;
    for (int j = 0; j < 48; ++j) w.in[j] = b[fips::kExpansion[j] - 1];
    for (int i = 0; i < 32; ++i) w.out[fips::kPermutation[i] - 1] = a[i];   // S-box output bit P[i] lands on bit i + 1
    return w;
}
constexpr RoundWiring kWiring[2] = {wiring(0), wiring(1)};

// One subkey as 48 masks, all ones where the key bit is 1.
struct RoundMasks {
    uint64_t bit[48];
};

// Where subkey bit j sits in a round's Ka | Kb << 32.
struct SubkeyPlaces {
    uint8_t at[48];
};
constexpr SubkeyPlaces subkey_places() {
    SubkeyPlaces p{};
    for (int j = 0; j < 48; ++j) {
        const int table = kTableOfSBox[j / 6];
        p.at[j] = static_cast<uint8_t>(8 * (table % 4) + 2 + (5 - j % 6) + (table < 4 ? 0 : 32));
    }
    return p;
}
constexpr SubkeyPlaces kSubkeyPlaces = subkey_places();

inline V splat(uint64_t m) { return V{m, m, m, m}; }

// Four subkey bits at a time: each lane tests one bit of the round's
// Ka | Kb << 32 and becomes all ones where it is set.
struct SubkeyBits {
    uint64_t bit[48];
};
constexpr SubkeyBits subkey_bits() {
    SubkeyBits b{};
    for (int j = 0; j < 48; ++j) b.bit[j] = uint64_t{1} << kSubkeyPlaces.at[j];
    return b;
}
constexpr SubkeyBits kSubkeyBits = subkey_bits();

void expand(const Schedule& ks, bool forward, RoundMasks (&out)[kRounds]) {
    V groups[12];
    std::memcpy(groups, kSubkeyBits.bit, sizeof groups);
    for (int step = 0; step < kRounds; ++step) {
        const int round = forward ? step : kRounds - 1 - step;
        const V sub = splat(ks.k[2 * round] | (uint64_t{ks.k[2 * round + 1]} << 32));
        for (int g = 0; g < 12; ++g) {
            const V set = reinterpret_cast<V>((sub & groups[g]) == groups[g]);
            std::memcpy(out[step].bit + 4 * g, &set, sizeof set);
        }
    }
}

template <int Parity, int S>
[[gnu::always_inline]] inline void one_sbox(V* x, const RoundMasks& k) {
    constexpr const RoundWiring& w = kWiring[Parity];
    V o0, o1, o2, o3;
    circuits::sbox<S>(x[w.in[6 * S]] ^ splat(k.bit[6 * S]), x[w.in[6 * S + 1]] ^ splat(k.bit[6 * S + 1]),
                      x[w.in[6 * S + 2]] ^ splat(k.bit[6 * S + 2]), x[w.in[6 * S + 3]] ^ splat(k.bit[6 * S + 3]),
                      x[w.in[6 * S + 4]] ^ splat(k.bit[6 * S + 4]), x[w.in[6 * S + 5]] ^ splat(k.bit[6 * S + 5]),
                      o0, o1, o2, o3);
    x[w.out[4 * S]] ^= o0;
    x[w.out[4 * S + 1]] ^= o1;
    x[w.out[4 * S + 2]] ^= o2;
    x[w.out[4 * S + 3]] ^= o3;
}

template <int Parity>
void round(V* x, const RoundMasks& k) {
    one_sbox<Parity, 0>(x, k);
    one_sbox<Parity, 1>(x, k);
    one_sbox<Parity, 2>(x, k);
    one_sbox<Parity, 3>(x, k);
    one_sbox<Parity, 4>(x, k);
    one_sbox<Parity, 5>(x, k);
    one_sbox<Parity, 6>(x, k);
    one_sbox<Parity, 7>(x, k);
}

// Sixteen rounds; a middle triple-DES pass starts on the other half.
void rounds(V* x, const RoundMasks (&k)[kRounds], int first_parity) {
    for (int step = 0; step < kRounds; step += 2) {
        if (first_parity == 0) {
            round<0>(x, k[step]);
            round<1>(x, k[step + 1]);
        } else {
            round<1>(x, k[step]);
            round<0>(x, k[step + 1]);
        }
    }
}

// The transpose is a 64 x 64 bit transpose in each lane: row k's bit 63 - c
// becomes row c's bit 63 - k. It is six levels of exchanges, one per bit of
// the row number, and the levels commute; so it runs as two passes, each
// doing three levels on eight rows held in registers: rows 8 apart (row
// distances 32, 16, 8) as they come in from memory, then eight neighbouring
// rows (distances 4, 2, 1). Its own inverse. Only the little-endian machines
// this file is built for read a block's bits this way.

constexpr uint64_t exchange_mask(int shift) {
    uint64_t m = 0;
    for (int b = 0; b < 64; ++b)
        if ((b / shift) % 2 == 0) m |= uint64_t{1} << b;
    return m;
}

template <int Shift>
[[gnu::always_inline]] inline void exchange(V& a, V& b) {
    constexpr uint64_t kMask = exchange_mask(Shift);
    const V t = (a ^ (b >> Shift)) & splat(kMask);
    a ^= t;
    b ^= t << Shift;
}

// Eight rows Stride apart: exchanges at row distances 4, 2 and 1 times Stride.
template <int Stride>
[[gnu::always_inline]] inline void transpose_levels(V& r0, V& r1, V& r2, V& r3, V& r4, V& r5, V& r6, V& r7) {
    exchange<4 * Stride>(r0, r4);
    exchange<4 * Stride>(r1, r5);
    exchange<4 * Stride>(r2, r6);
    exchange<4 * Stride>(r3, r7);
    exchange<2 * Stride>(r0, r2);
    exchange<2 * Stride>(r1, r3);
    exchange<2 * Stride>(r4, r6);
    exchange<2 * Stride>(r5, r7);
    exchange<Stride>(r0, r1);
    exchange<Stride>(r2, r3);
    exchange<Stride>(r4, r5);
    exchange<Stride>(r6, r7);
}

template <int Stride>
[[gnu::always_inline]] inline void transpose_levels(V* r) {
    transpose_levels<Stride>(r[0], r[Stride], r[2 * Stride], r[3 * Stride], r[4 * Stride], r[5 * Stride],
                             r[6 * Stride], r[7 * Stride]);
}

// Row i is blocks 4 i .. 4 i + 3, one to a lane, so that a row is one load.
void load(V* x, const uint8_t* in) {
    for (int i = 0; i < kSlices; ++i) std::memcpy(&x[i], in + 32 * i, 32);
    for (int g = 0; g < 8; ++g) transpose_levels<8>(x + g);
    for (int g = 0; g < 8; ++g) transpose_levels<1>(x + 8 * g);
}

// The output block is (R16, L16) through the final permutation, which puts
// each bit back into the slot it came from: so L's and R's slots trade
// places, and the transpose undoes the loading.
void store(V* x, uint8_t* out) {
    for (int i = 0; i < 32; ++i) {
        const V t = x[kSlots.l[i]];
        x[kSlots.l[i]] = x[kSlots.r[i]];
        x[kSlots.r[i]] = t;
    }
    for (int g = 0; g < 8; ++g) transpose_levels<1>(x + 8 * g);
    for (int g = 0; g < 8; ++g) transpose_levels<8>(x + g);
    for (int i = 0; i < kSlices; ++i) std::memcpy(out + 32 * i, &x[i], 32);
}

}  // namespace

void encrypt(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches) {
    RoundMasks k[kRounds];
    expand(ks, true, k);
    alignas(32) V x[kSlices];
    for (; batches > 0; --batches, in += 8 * kBatchBlocks, out += 8 * kBatchBlocks) {
        load(x, in);
        rounds(x, k, 0);
        store(x, out);
    }
}

void decrypt(const Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches) {
    RoundMasks k[kRounds];
    expand(ks, false, k);
    alignas(32) V x[kSlices];
    for (; batches > 0; --batches, in += 8 * kBatchBlocks, out += 8 * kBatchBlocks) {
        load(x, in);
        rounds(x, k, 0);
        store(x, out);
    }
}

namespace {
// The two-key form expands K1 once for its first and last passes.
template <class S>
void ede(const S& ks, bool encrypt, const uint8_t* in, uint8_t* out, size_t batches) {
    constexpr bool kTwoKeys = std::is_same_v<S, Ede2Schedule>;
    RoundMasks k1[kRounds], k2[kRounds], k3[kTwoKeys ? 1 : kRounds];
    expand(encrypt ? ks.k1 : third(ks), encrypt, k1);
    expand(ks.k2, !encrypt, k2);
    if constexpr (!kTwoKeys) expand(encrypt ? third(ks) : ks.k1, encrypt, k3);
    alignas(32) V x[kSlices];
    for (; batches > 0; --batches, in += 8 * kBatchBlocks, out += 8 * kBatchBlocks) {
        load(x, in);
        rounds(x, k1, 0);
        rounds(x, k2, 1);
        if constexpr (kTwoKeys) rounds(x, k1, 0); else rounds(x, k3, 0);
        store(x, out);
    }
}
}  // namespace

void encrypt(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches) { ede(ks, true, in, out, batches); }
void decrypt(const Ede2Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches) { ede(ks, false, in, out, batches); }
void encrypt(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches) { ede(ks, true, in, out, batches); }
void decrypt(const Ede3Schedule& ks, const uint8_t* in, uint8_t* out, size_t batches) { ede(ks, false, in, out, batches); }

// CTR's, last in the file so that it shifts none of the other modes' code.
namespace {

// The same with data's bytes XORed in on the way out.
void store_xor(V* x, const uint8_t* data, uint8_t* out) {
    for (int i = 0; i < 32; ++i) {
        const V t = x[kSlots.l[i]];
        x[kSlots.l[i]] = x[kSlots.r[i]];
        x[kSlots.r[i]] = t;
    }
    for (int g = 0; g < 8; ++g) transpose_levels<1>(x + 8 * g);
    for (int g = 0; g < 8; ++g) transpose_levels<8>(x + g);
    for (int i = 0; i < kSlices; ++i) {
        V d;
        std::memcpy(&d, data + 32 * i, 32);
        x[i] ^= d;
        std::memcpy(out + 32 * i, &x[i], 32);
    }
}

}  // namespace

void encrypt_xor(const Schedule& ks, const uint8_t* in, const uint8_t* data, uint8_t* out, size_t batches) {
    RoundMasks k[kRounds];
    expand(ks, true, k);
    alignas(32) V x[kSlices];
    for (; batches > 0; --batches, in += 8 * kBatchBlocks, data += 8 * kBatchBlocks, out += 8 * kBatchBlocks) {
        load(x, in);
        rounds(x, k, 0);
        store_xor(x, data, out);
    }
}

}  // namespace ocelot::des::bitslice

OCELOT_END_AVX2

#endif
