// The vector form of IDEA's rounds, written once for any vector width.
// Deliberately without include guard: ciphers/idea/idea_simd.cpp includes it once
// per instruction set, in a namespace that first defines the vector type V
// and these operations on its 16-bit lanes: zero, set1, add, sub, xor_, and_,
// or_, mullo, mulhi (unsigned high half), subs (unsigned, saturating), cmpeq,
// unpacklo16/hi16, unpacklo32/hi32, unpacklo64/hi64 (within each 128-bit
// half), swap_bytes (each lane's two bytes), loadu and storeu.

// a * b modulo 2^16 + 1 in every lane, the word 0 standing for 2^16, with no
// branch. For a, b != 0 the product hi * 2^16 + lo is lo - hi modulo
// 2^16 + 1, plus 2^16 + 1 (that is, + 1 modulo 2^16) where lo < hi. Where a
// or b is 0, lo and hi are both 0, the steps above give 0, and the product is
// 1 - a - b, which is added under a mask.
OCELOT_SIMD_INLINE V mul(V a, V b) {
    const V lo = mullo(a, b), hi = mulhi(a, b);
    const V one = set1(1);
    const V no_borrow = cmpeq(subs(hi, lo), zero());  // all ones where hi <= lo
    V r = add(sub(lo, hi), add(no_borrow, one));
    const V zero_product = cmpeq(or_(lo, hi), zero());
    return add(r, and_(zero_product, sub(sub(one, a), b)));
}

// Four vectors of whole big-endian blocks (two per 128 bits) to the four
// words of those blocks, one vector per word, and back: three levels of
// interleaving. Which block lands in which lane does not matter, since
// to_blocks is the exact inverse of to_words.
OCELOT_SIMD_INLINE void to_words(V a, V b, V c, V d, V& x1, V& x2, V& x3, V& x4) {
    a = swap_bytes(a);
    b = swap_bytes(b);
    c = swap_bytes(c);
    d = swap_bytes(d);
    const V t0 = unpacklo16(a, b), t1 = unpackhi16(a, b), t2 = unpacklo16(c, d), t3 = unpackhi16(c, d);
    const V u0 = unpacklo16(t0, t1), u1 = unpackhi16(t0, t1), u2 = unpacklo16(t2, t3), u3 = unpackhi16(t2, t3);
    x1 = unpacklo64(u0, u2);
    x2 = unpackhi64(u0, u2);
    x3 = unpacklo64(u1, u3);
    x4 = unpackhi64(u1, u3);
}

OCELOT_SIMD_INLINE void to_blocks(V x1, V x2, V x3, V x4, V& a, V& b, V& c, V& d) {
    const V p0 = unpacklo16(x1, x2), p1 = unpackhi16(x1, x2), p2 = unpacklo16(x3, x4), p3 = unpackhi16(x3, x4);
    a = swap_bytes(unpacklo32(p0, p2));
    b = swap_bytes(unpackhi32(p0, p2));
    c = swap_bytes(unpacklo32(p1, p3));
    d = swap_bytes(unpackhi32(p1, p3));
}

// a * b modulo 2^16 + 1 where b, a subkey, is not 0: lo - hi, plus 1 where
// lo < hi (which is where hi - lo saturates to something other than 0), as
// in mul above; with b != 0, lo and hi are both 0 only where a is, and there
// the product is 1 - b, which the caller has ready as c. Four operations
// fewer than mul, and the one for a == 0 off the multiplication's path.
OCELOT_SIMD_INLINE V mul_by_key(V a, V b, V c) {
    const V lo = mullo(a, b), hi = mulhi(a, b);
    const V r = add(sub(lo, hi), nonzero_to_one(subs(hi, lo)));
    return add(r, and_(cmpeq(a, zero()), c));
}

// The subkeys as the rounds read them, each across a whole vector, made once
// per call: the rounds take them as memory operands rather than holding them
// in registers, which leaves the registers to the blocks. c[i] is 1 - k[i],
// for mul_by_key.
struct KeyVectors {
    V k[rounds::kOutputSubkeys + 4];
    V c[rounds::kOutputSubkeys + 4];
};

// Whether every multiplicative subkey is nonzero, which mul_by_key needs.
// An all-zero word in the key gives zero subkeys (in both schedules, since 0
// stands for 2^16, its own inverse).
OCELOT_SIMD_INLINE bool no_zero_factor(const uint16_t* k) {
    bool any_zero = false;
    for (int r = 0; r < rounds::kRounds; ++r) {
        const uint16_t* z = k + r * rounds::kSubkeysPerRound;
        any_zero |= (z[0] == 0) | (z[3] == 0) | (z[4] == 0) | (z[5] == 0);
    }
    const uint16_t* z = k + rounds::kOutputSubkeys;
    return !(any_zero | (z[0] == 0) | (z[3] == 0));
}

OCELOT_SIMD_INLINE void make_key_vectors(const uint16_t* k, KeyVectors& kv) {
    for (size_t i = 0; i < rounds::kOutputSubkeys + 4; ++i) {
        kv.k[i] = set1(k[i]);
        kv.c[i] = set1(static_cast<uint16_t>(1 - k[i]));
    }
}

// The multiplication by subkey i: mul_by_key where NonzeroKeys says every
// multiplicative subkey allows it, else the general mul.
template <bool NonzeroKeys>
OCELOT_SIMD_INLINE V mul_key(V a, const KeyVectors& kv, size_t i) {
    if constexpr (NonzeroKeys) return mul_by_key(a, kv.k[i], kv.c[i]);
    else return mul(a, kv.k[i]);
}

// G groups of four vectors' worth of blocks, in place in registers: the same
// round as the portable form, including its folded exchange of the middle
// words, which the output transformation undoes. With data, what is stored is
// the result XOR data's bytes (CTR's keystream, used while in registers).
template <size_t G, bool NonzeroKeys>
OCELOT_SIMD_INLINE void crypt_groups(const KeyVectors& kv, const uint8_t* in, uint8_t* out, const uint8_t* data) {
    constexpr size_t kVectorBytes = sizeof(V);
    V x1[G], x2[G], x3[G], x4[G];
    OCELOT_UNROLL_LANES
    for (size_t g = 0; g < G; ++g) {
        const uint8_t* p = in + 4 * kVectorBytes * g;
        to_words(loadu(p), loadu(p + kVectorBytes), loadu(p + 2 * kVectorBytes), loadu(p + 3 * kVectorBytes),
                 x1[g], x2[g], x3[g], x4[g]);
    }
    OCELOT_IDEA_UNROLL_ROUNDS
    for (int r = 0; r < rounds::kRounds; ++r) {
        const size_t z = static_cast<size_t>(r) * rounds::kSubkeysPerRound;
        OCELOT_UNROLL_LANES
        for (size_t g = 0; g < G; ++g) {
            const V y1 = mul_key<NonzeroKeys>(x1[g], kv, z);
            const V y2 = add(x2[g], kv.k[z + 1]);
            const V y3 = add(x3[g], kv.k[z + 2]);
            const V y4 = mul_key<NonzeroKeys>(x4[g], kv, z + 3);
            const V t0 = mul_key<NonzeroKeys>(xor_(y1, y3), kv, z + 4);
            const V t1 = mul_key<NonzeroKeys>(add(t0, xor_(y2, y4)), kv, z + 5);
            const V t2 = add(t0, t1);
            x1[g] = xor_(y1, t1);
            x2[g] = xor_(y3, t1);
            x3[g] = xor_(y2, t2);
            x4[g] = xor_(y4, t2);
        }
    }
    constexpr size_t z = rounds::kOutputSubkeys;
    OCELOT_UNROLL_LANES
    for (size_t g = 0; g < G; ++g) {
        V a, b, c, d;
        to_blocks(mul_key<NonzeroKeys>(x1[g], kv, z), add(x3[g], kv.k[z + 1]), add(x2[g], kv.k[z + 2]),
                  mul_key<NonzeroKeys>(x4[g], kv, z + 3), a, b, c, d);
        uint8_t* p = out + 4 * kVectorBytes * g;
        if (data) {
            const uint8_t* q = data + 4 * kVectorBytes * g;
            a = xor_(a, loadu(q));
            b = xor_(b, loadu(q + kVectorBytes));
            c = xor_(c, loadu(q + 2 * kVectorBytes));
            d = xor_(d, loadu(q + 3 * kVectorBytes));
        }
        storeu(p, a);
        storeu(p + kVectorBytes, b);
        storeu(p + 2 * kVectorBytes, c);
        storeu(p + 3 * kVectorBytes, d);
    }
}

// Blocks per group of four vectors.
inline constexpr size_t kGroupBlocks = 4 * sizeof(V) / 8;

// As many whole groups as there are, kGroupsAtOnce at a time where there
// are that many; data, where not null, is XORed in as crypt_groups says.
// Kept apart from the plain form by the template, so that neither pays for
// the other.
template <bool Xor, bool NonzeroKeys>
OCELOT_SIMD_INLINE void crypt_whole_groups(const KeyVectors& kv, const uint8_t* in, uint8_t* out, const uint8_t* data,
                                           size_t blocks) {
    constexpr size_t kStep = kGroupsAtOnce * kGroupBlocks;
    for (; blocks >= kStep; blocks -= kStep, in += 8 * kStep, out += 8 * kStep) {
        crypt_groups<kGroupsAtOnce, NonzeroKeys>(kv, in, out, Xor ? data : nullptr);
        if constexpr (Xor) data += 8 * kStep;
    }
    for (; blocks >= kGroupBlocks; blocks -= kGroupBlocks, in += 8 * kGroupBlocks, out += 8 * kGroupBlocks) {
        crypt_groups<1, NonzeroKeys>(kv, in, out, Xor ? data : nullptr);
        if constexpr (Xor) data += 8 * kGroupBlocks;
    }
}

template <bool Xor>
OCELOT_SIMD_INLINE size_t crypt_all(const uint16_t* k, const uint8_t* in, uint8_t* out, const uint8_t* data,
                                    size_t blocks) {
    const size_t done = blocks - blocks % kGroupBlocks;
    if (done == 0) return 0;
    KeyVectors kv;
    make_key_vectors(k, kv);
    if (no_zero_factor(k)) [[likely]] crypt_whole_groups<Xor, true>(kv, in, out, data, done);
    else crypt_whole_groups<Xor, false>(kv, in, out, data, done);
    return done;
}
