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

// G groups of four vectors' worth of blocks, in place in registers: the same
// round as the portable form, including its folded exchange of the middle
// words, which the output transformation undoes. With data, what is stored is
// the result XOR data's bytes (CTR's keystream, used while in registers).
template <size_t G>
OCELOT_SIMD_INLINE void crypt_groups(const uint16_t* k, const uint8_t* in, uint8_t* out, const uint8_t* data) {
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
        const uint16_t* z = k + r * rounds::kSubkeysPerRound;
        const V z0 = set1(z[0]), z1 = set1(z[1]), z2 = set1(z[2]), z3 = set1(z[3]), z4 = set1(z[4]), z5 = set1(z[5]);
        OCELOT_UNROLL_LANES
        for (size_t g = 0; g < G; ++g) {
            const V y1 = mul(x1[g], z0);
            const V y2 = add(x2[g], z1);
            const V y3 = add(x3[g], z2);
            const V y4 = mul(x4[g], z3);
            const V t0 = mul(xor_(y1, y3), z4);
            const V t1 = mul(add(t0, xor_(y2, y4)), z5);
            const V t2 = add(t0, t1);
            x1[g] = xor_(y1, t1);
            x2[g] = xor_(y3, t1);
            x3[g] = xor_(y2, t2);
            x4[g] = xor_(y4, t2);
        }
    }
    const uint16_t* z = k + rounds::kOutputSubkeys;
    const V z0 = set1(z[0]), z1 = set1(z[1]), z2 = set1(z[2]), z3 = set1(z[3]);
    OCELOT_UNROLL_LANES
    for (size_t g = 0; g < G; ++g) {
        V a, b, c, d;
        to_blocks(mul(x1[g], z0), add(x3[g], z1), add(x2[g], z2), mul(x4[g], z3), a, b, c, d);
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

// As many whole groups as there are, two at a time where there are two;
// data, where not null, is XORed in as crypt_groups says. Kept apart from
// the plain form by the template, so that neither pays for the other.
template <bool Xor>
OCELOT_SIMD_INLINE size_t crypt_all(const uint16_t* k, const uint8_t* in, uint8_t* out, const uint8_t* data,
                                    size_t blocks) {
    const size_t done = blocks - blocks % kGroupBlocks;
    for (; blocks >= 2 * kGroupBlocks; blocks -= 2 * kGroupBlocks, in += 16 * kGroupBlocks, out += 16 * kGroupBlocks) {
        crypt_groups<2>(k, in, out, Xor ? data : nullptr);
        if constexpr (Xor) data += 16 * kGroupBlocks;
    }
    if (blocks >= kGroupBlocks) crypt_groups<1>(k, in, out, Xor ? data : nullptr);
    return done;
}
