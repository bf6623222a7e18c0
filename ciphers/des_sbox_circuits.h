// Written by tools/des_sbox_circuits.py from the S-boxes in des_tables.h; do not edit.
// DES's S-boxes as logic, for the bitsliced cipher: a0..a5 are the six
// input bits (a0 first), o0..o3 the four output bits (o0 first), each
// variable one bit of many blocks.
#pragma once

namespace ocelot::des::circuits {

// S1: 133 operations, selectors a4 and a5
template <class V>
[[gnu::always_inline]] inline void s1(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a4 | a5);
    const V g2 = a5 & ~a4;
    const V g4 = a4 & ~a5;
    const V g6 = a4 ^ a5;
    const V g7 = ~(a4 & a5);
    const V g8 = a4 & a5;
    const V g9 = ~(a4 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a4;
    const V gc = a4;
    const V gd = a4 | ~a5;
    const V ge = a4 | a5;
    const V p01_0 = ~(a0 | a1);
    const V p23_0 = ~(a2 | a3);
    const V p01_1 = a1 & ~a0;
    const V p23_1 = a3 & ~a2;
    const V p01_2 = a0 & ~a1;
    const V p23_2 = a2 & ~a3;
    const V p01_3 = a0 & a1;
    const V p23_3 = a2 & a3;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g1 & m1) | (g4 & m11) | (g6 & (m2 | m4 | m6 | m14)) | (g7 & (m3 | m9)) | (g8 & (m7 | m15)) | (g9 & (m0 | m10 | m13)) | (ga & m8) | (gd & m12) | (ge & m5);
    o1 = (g1 & m9) | (g2 & m3) | (g4 & m7) | (g6 & m2) | (g7 & (m5 | m10 | m12)) | (g8 & (m4 | m11)) | (g9 & m6) | (gb & (m1 | m8 | m15)) | (gc & m13) | (gd & m0);
    o2 = (g1 & m3) | (g2 & (m1 | m8 | m15)) | (g4 & m10) | (g6 & m7) | (g7 & m14) | (g9 & (m0 | m5 | m9 | m12)) | (gd & m11) | (ge & m13) | (m2 | m4);
    o3 = (g1 & (m4 | m14)) | (g4 & m2) | (g6 & (m7 | m8)) | (g7 & (m1 | m13)) | (g8 & (m0 | m5)) | (g9 & (m10 | m15)) | (gb & (m3 | m12)) | (ge & m11) | m6;
}

// S2: 133 operations, selectors a0 and a2
template <class V>
[[gnu::always_inline]] inline void s2(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a2);
    const V g2 = a2 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a2;
    const V g5 = ~a2;
    const V g6 = a0 ^ a2;
    const V g7 = ~(a0 & a2);
    const V g9 = ~(a0 ^ a2);
    const V ga = a2;
    const V gb = a2 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a2;
    const V ge = a0 | a2;
    const V p01_0 = ~(a1 | a3);
    const V p23_0 = ~(a4 | a5);
    const V p01_1 = a3 & ~a1;
    const V p23_1 = a5 & ~a4;
    const V p01_2 = a1 & ~a3;
    const V p23_2 = a4 & ~a5;
    const V p01_3 = a1 & a3;
    const V p23_3 = a4 & a5;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g2 & (m7 | m11)) | (g4 & (m10 | m12)) | (g5 & (m6 | m9)) | (g6 & (m1 | m2 | m5)) | (g9 & (m0 | m4)) | (ga & m13) | (gb & (m8 | m14)) | (gd & (m3 | m15));
    o1 = (g1 & m10) | (g3 & (m0 | m6 | m7 | m9)) | (g6 & (m1 | m8 | m12 | m15)) | (g9 & (m3 | m5)) | (gc & (m2 | m4 | m11 | m13)) | (gd & m14);
    o2 = (g1 & m15) | (g4 & (m5 | m11)) | (g5 & m6) | (g6 & (m2 | m4 | m9)) | (g9 & (m10 | m12)) | (ga & m3) | (gb & (m0 | m1 | m7)) | (ge & (m13 | m14));
    o3 = (g1 & m0) | (g2 & m12) | (g3 & m2) | (g4 & m9) | (g5 & m7) | (g7 & m13) | (g9 & (m3 | m10 | m14)) | (ga & (m11 | m15)) | (gc & m6) | (gd & m8) | (ge & m4) | m1;
}

// S3: 133 operations, selectors a4 and a5
template <class V>
[[gnu::always_inline]] inline void s3(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g2 = a5 & ~a4;
    const V g3 = ~a4;
    const V g4 = a4 & ~a5;
    const V g5 = ~a5;
    const V g6 = a4 ^ a5;
    const V g7 = ~(a4 & a5);
    const V g8 = a4 & a5;
    const V g9 = ~(a4 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a4;
    const V gc = a4;
    const V gd = a4 | ~a5;
    const V p01_0 = ~(a0 | a1);
    const V p23_0 = ~(a2 | a3);
    const V p01_1 = a1 & ~a0;
    const V p23_1 = a3 & ~a2;
    const V p01_2 = a0 & ~a1;
    const V p23_2 = a2 & ~a3;
    const V p01_3 = a0 & a1;
    const V p23_3 = a2 & a3;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g2 & m11) | (g3 & m0) | (g6 & (m7 | m9 | m13 | m14)) | (g9 & (m3 | m5 | m8 | m12 | m15)) | (gb & m6) | (gc & m4) | (gd & (m1 | m10));
    o1 = (g2 & m7) | (g3 & m9) | (g4 & (m1 | m4)) | (g5 & m8) | (g6 & (m6 | m10 | m13)) | (g7 & m3) | (g8 & m11) | (g9 & (m2 | m14)) | (ga & (m0 | m12)) | (gd & m15) | m5;
    o2 = (g2 & m4) | (g3 & m7) | (g4 & m1) | (g6 & (m10 | m14)) | (g7 & (m2 | m15)) | (g9 & (m0 | m6 | m11 | m12)) | (gb & (m3 | m13)) | (gc & (m5 | m8));
    o3 = (g3 & m8) | (g4 & m15) | (g5 & (m3 | m4)) | (g6 & (m2 | m5 | m9)) | (g8 & m13) | (g9 & (m1 | m6 | m11)) | (ga & (m0 | m7)) | (gb & m14) | (gc & m10) | (gd & m12);
}

// S4: 134 operations, selectors a0 and a2
template <class V>
[[gnu::always_inline]] inline void s4(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a2);
    const V g2 = a2 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a2;
    const V g5 = ~a2;
    const V g6 = a0 ^ a2;
    const V g7 = ~(a0 & a2);
    const V g8 = a0 & a2;
    const V g9 = ~(a0 ^ a2);
    const V ga = a2;
    const V gb = a2 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a2;
    const V ge = a0 | a2;
    const V p01_0 = ~(a1 | a3);
    const V p23_0 = ~(a4 | a5);
    const V p01_1 = a3 & ~a1;
    const V p23_1 = a5 & ~a4;
    const V p01_2 = a1 & ~a3;
    const V p23_2 = a4 & ~a5;
    const V p01_3 = a1 & a3;
    const V p23_3 = a4 & a5;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g2 & (m10 | m11 | m13)) | (g6 & (m8 | m14)) | (g7 & (m3 | m4)) | (g8 & m7) | (g9 & (m1 | m2 | m5 | m12)) | (ga & m6) | (gc & (m0 | m9)) | m15;
    o1 = (g2 & (m10 | m12)) | (g3 & m1) | (g5 & m7) | (g6 & (m3 | m13)) | (g7 & m2) | (g8 & (m5 | m6)) | (g9 & (m0 | m4 | m9 | m15)) | (gc & m8) | (gd & m11) | m14;
    o2 = (g1 & m5) | (g3 & m6) | (g4 & m12) | (g5 & m0) | (g6 & (m3 | m7 | m8 | m14)) | (g9 & (m4 | m10)) | (gb & (m11 | m13)) | (gc & m15) | (ge & (m1 | m2));
    o3 = (g1 & m0) | (g3 & (m7 | m14)) | (g4 & (m10 | m12 | m13)) | (g5 & m1) | (g6 & (m9 | m15)) | (g9 & (m2 | m5 | m6 | m11)) | (ge & (m3 | m4)) | m8;
}

// S5: 135 operations, selectors a0 and a4
template <class V>
[[gnu::always_inline]] inline void s5(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a4);
    const V g2 = a4 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a4;
    const V g5 = ~a4;
    const V g6 = a0 ^ a4;
    const V g7 = ~(a0 & a4);
    const V g8 = a0 & a4;
    const V g9 = ~(a0 ^ a4);
    const V ga = a4;
    const V gb = a4 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a4;
    const V ge = a0 | a4;
    const V p01_0 = ~(a1 | a2);
    const V p23_0 = ~(a3 | a5);
    const V p01_1 = a2 & ~a1;
    const V p23_1 = a5 & ~a3;
    const V p01_2 = a1 & ~a2;
    const V p23_2 = a3 & ~a5;
    const V p01_3 = a1 & a2;
    const V p23_3 = a3 & a5;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g1 & (m12 | m15)) | (g2 & m0) | (g6 & (m3 | m10 | m13)) | (g8 & (m2 | m5 | m9)) | (g9 & (m6 | m7)) | (gb & (m11 | m14)) | (gd & m8) | (ge & m4) | m1;
    o1 = (g1 & (m1 | m2 | m11)) | (g5 & m12) | (g6 & (m0 | m6 | m8 | m15)) | (g8 & m13) | (g9 & (m4 | m7 | m14)) | (gb & m5) | (gd & m9) | (ge & (m3 | m10));
    o2 = (g3 & (m10 | m11)) | (g4 & (m7 | m8)) | (g5 & m13) | (g7 & (m1 | m4 | m6)) | (g8 & m2) | (g9 & (m0 | m3 | m14)) | (ga & (m5 | m15)) | (gc & (m9 | m12));
    o3 = (g2 & m14) | (g3 & m13) | (g5 & m6) | (g6 & (m1 | m5)) | (g8 & m3) | (g9 & (m4 | m9 | m11 | m12)) | (gb & (m7 | m10)) | (gc & m15) | (ge & (m2 | m8));
}

// S6: 133 operations, selectors a1 and a4
template <class V>
[[gnu::always_inline]] inline void s6(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a1 | a4);
    const V g2 = a4 & ~a1;
    const V g3 = ~a1;
    const V g4 = a1 & ~a4;
    const V g5 = ~a4;
    const V g6 = a1 ^ a4;
    const V g7 = ~(a1 & a4);
    const V g8 = a1 & a4;
    const V g9 = ~(a1 ^ a4);
    const V ga = a4;
    const V gc = a1;
    const V gd = a1 | ~a4;
    const V ge = a1 | a4;
    const V p01_0 = ~(a0 | a2);
    const V p23_0 = ~(a3 | a5);
    const V p01_1 = a2 & ~a0;
    const V p23_1 = a5 & ~a3;
    const V p01_2 = a0 & ~a2;
    const V p23_2 = a3 & ~a5;
    const V p01_3 = a0 & a2;
    const V p23_3 = a3 & a5;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g1 & m13) | (g2 & m11) | (g3 & (m1 | m2 | m8)) | (g5 & (m4 | m14)) | (g9 & (m0 | m7 | m10)) | (ga & (m5 | m6 | m12)) | (gc & (m3 | m9)) | m15;
    o1 = (g2 & m7) | (g3 & m5) | (g5 & m6) | (g6 & (m1 | m8 | m13)) | (g7 & m10) | (g8 & m12) | (g9 & (m0 | m9 | m14 | m15)) | (ga & (m2 | m11)) | (gc & m4) | (gd & m3);
    o2 = (g1 & m12) | (g3 & m15) | (g4 & (m7 | m13)) | (g6 & m8) | (g7 & (m1 | m2)) | (g9 & (m5 | m6 | m10 | m11)) | (ga & m3) | (ge & (m4 | m9 | m14));
    o3 = (g3 & (m10 | m13)) | (g4 & m3) | (g5 & m8) | (g6 & (m2 | m9 | m14)) | (g7 & m7) | (g9 & (m4 | m5 | m15)) | (ga & (m0 | m1)) | (gc & (m6 | m11 | m12));
}

// S7: 133 operations, selectors a0 and a2
template <class V>
[[gnu::always_inline]] inline void s7(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a2);
    const V g2 = a2 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a2;
    const V g5 = ~a2;
    const V g6 = a0 ^ a2;
    const V g7 = ~(a0 & a2);
    const V g8 = a0 & a2;
    const V g9 = ~(a0 ^ a2);
    const V ga = a2;
    const V gb = a2 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a2;
    const V ge = a0 | a2;
    const V p01_0 = ~(a1 | a3);
    const V p23_0 = ~(a4 | a5);
    const V p01_1 = a3 & ~a1;
    const V p23_1 = a5 & ~a4;
    const V p01_2 = a1 & ~a3;
    const V p23_2 = a4 & ~a5;
    const V p01_3 = a1 & a3;
    const V p23_3 = a4 & a5;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g1 & (m1 | m2)) | (g2 & (m11 | m13)) | (g4 & (m8 | m14)) | (g6 & (m3 | m4 | m7)) | (g7 & m10) | (g9 & m12) | (ga & m0) | (gd & (m5 | m9 | m15)) | m6;
    o1 = ~((g2 & m10) | (g4 & m0) | (g6 & (m7 | m9)) | (g7 & (m3 | m4)) | (g8 & m1) | (g9 & (m11 | m12)) | (gb & (m2 | m5)) | (gd & m8) | (ge & (m13 | m14)));
    o2 = (g2 & m0) | (g4 & (m1 | m3)) | (g5 & m8) | (g6 & (m10 | m12 | m15)) | (g8 & m13) | (g9 & (m2 | m5 | m6 | m14)) | (gb & (m7 | m9 | m11)) | (gd & m4);
    o3 = (g3 & (m8 | m14)) | (g4 & (m9 | m15)) | (g6 & (m0 | m3 | m6)) | (g7 & (m5 | m11)) | (g9 & (m1 | m2 | m7 | m12 | m13)) | (gc & (m4 | m10));
}

// S8: 134 operations, selectors a2 and a3
template <class V>
[[gnu::always_inline]] inline void s8(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g2 = a3 & ~a2;
    const V g3 = ~a2;
    const V g4 = a2 & ~a3;
    const V g5 = ~a3;
    const V g6 = a2 ^ a3;
    const V g7 = ~(a2 & a3);
    const V g8 = a2 & a3;
    const V g9 = ~(a2 ^ a3);
    const V ga = a3;
    const V gb = a3 | ~a2;
    const V gc = a2;
    const V gd = a2 | ~a3;
    const V ge = a2 | a3;
    const V p01_0 = ~(a0 | a1);
    const V p23_0 = ~(a4 | a5);
    const V p01_1 = a1 & ~a0;
    const V p23_1 = a5 & ~a4;
    const V p01_2 = a0 & ~a1;
    const V p23_2 = a4 & ~a5;
    const V p01_3 = a0 & a1;
    const V p23_3 = a4 & a5;
    const V m0 = p01_0 & p23_0;
    const V m1 = p01_0 & p23_1;
    const V m2 = p01_0 & p23_2;
    const V m3 = p01_0 & p23_3;
    const V m4 = p01_1 & p23_0;
    const V m5 = p01_1 & p23_1;
    const V m6 = p01_1 & p23_2;
    const V m7 = p01_1 & p23_3;
    const V m8 = p01_2 & p23_0;
    const V m9 = p01_2 & p23_1;
    const V m10 = p01_2 & p23_2;
    const V m11 = p01_2 & p23_3;
    const V m12 = p01_3 & p23_0;
    const V m13 = p01_3 & p23_1;
    const V m14 = p01_3 & p23_2;
    const V m15 = p01_3 & p23_3;
    o0 = (g3 & (m3 | m6 | m13)) | (g4 & m2) | (g5 & m10) | (g6 & (m1 | m7 | m12)) | (g9 & (m4 | m5 | m15)) | (ga & (m9 | m14)) | (gb & m0) | (gc & (m8 | m11));
    o1 = (g3 & (m5 | m14)) | (g4 & m10) | (g5 & (m0 | m7 | m15)) | (g6 & (m2 | m9)) | (g9 & (m3 | m13)) | (ga & (m1 | m6 | m11)) | (gb & m8) | (gc & (m4 | m12));
    o2 = (g2 & m5) | (g3 & (m4 | m9)) | (g5 & (m2 | m3 | m14)) | (g6 & (m11 | m12)) | (g8 & m15) | (g9 & (m8 | m10)) | (ga & m6) | (gc & (m0 | m1)) | (gd & m13) | (ge & m7);
    o3 = (g3 & (m7 | m10)) | (g5 & (m3 | m8)) | (g6 & (m4 | m14)) | (g7 & m13) | (g8 & m5) | (g9 & (m0 | m6)) | (gb & (m1 | m11)) | (gc & (m2 | m12 | m15));
}

// S-box S + 1 (S = 0..7).
template <int S, class V>
[[gnu::always_inline]] inline void sbox(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    if constexpr (S == 0) s1(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 1) s2(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 2) s3(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 3) s4(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 4) s5(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 5) s6(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 6) s7(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
    else if constexpr (S == 7) s8(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);
}

}  // namespace ocelot::des::circuits
