// Written by tools/des_sbox_circuits.py from the S-boxes in des_tables.h; do not edit.
// DES's S-boxes as logic, for the bitsliced cipher: a0..a5 are the six
// input bits (a0 first), o0..o3 the four output bits (o0 first), each
// variable one bit of many blocks.
#pragma once

namespace ocelot::des::circuits {

// S1: 146 operations
template <class V>
[[gnu::always_inline]] inline void s1(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g3 & m6) | (g4 & m3) | (g5 & (m7 | m13)) | (g6 & (m4 | m8 | m10)) | (g9 & (m0 | m5)) | (ga & (m1 | m12 | m15)) | (gb & m11) | (gd & (m2 | m9));
    o1 = (g1 & m12) | (g2 & (m3 | m6 | m13)) | (g3 & m10) | (g5 & m5) | (g6 & m9) | (g7 & m2) | (g8 & m7) | (g9 & m15) | (gb & m1) | (gc & (m8 | m14)) | (gd & (m0 | m11)) | (ge & m4);
    o2 = (g1 & m15) | (g2 & m1) | (g3 & m4) | (g4 & m13) | (g5 & m6) | (g6 & m2) | (g7 & (m5 | m8)) | (g8 & m3) | (g9 & (m0 | m10)) | (ga & m14) | (gb & m9) | (gc & (m7 | m12)) | (ge & m11);
    o3 = (g1 & m3) | (g3 & (m2 | m13)) | (g4 & m4) | (g6 & (m1 | m11 | m14)) | (g7 & m12) | (g8 & (m0 | m9)) | (g9 & (m5 | m15)) | (gb & m6) | (gc & m10) | (gd & m8) | (ge & m7);
}

// S2: 140 operations
template <class V>
[[gnu::always_inline]] inline void s2(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g2 & (m7 | m13)) | (g4 & (m9 | m10)) | (g5 & (m3 | m12)) | (g6 & (m4 | m6)) | (g9 & (m0 | m2 | m5)) | (ga & m14) | (gb & (m8 | m11)) | (gd & m15) | (ge & m1);
    o1 = (g3 & (m3 | m4 | m7 | m12)) | (g6 & (m1 | m2 | m8 | m15)) | (g8 & m13) | (g9 & (m0 | m9 | m14)) | (gc & (m5 | m6 | m10)) | (gd & m11);
    o2 = (g1 & m6) | (g2 & m12) | (g3 & m0) | (g4 & (m1 | m13)) | (g5 & m15) | (g6 & m11) | (g7 & m3) | (g8 & m8) | (g9 & (m9 | m10)) | (ga & m7) | (gb & m5) | (gc & m2) | (ge & m14) | (m4);
    o3 = (g1 & (m9 | m11)) | (g3 & (m1 | m14)) | (g4 & (m2 | m7 | m12)) | (g5 & m6) | (g9 & m5) | (ga & (m4 | m10)) | (gb & m0) | (gd & m8) | (ge & (m3 | m13 | m15));
}

// S3: 136 operations
template <class V>
[[gnu::always_inline]] inline void s3(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g2 & m7) | (g4 & (m4 | m8)) | (g6 & (m11 | m13 | m14)) | (g7 & (m0 | m3)) | (g8 & m1) | (g9 & (m2 | m6 | m10 | m15)) | (gb & (m9 | m12)) | (gc & m5);
    o1 = (g1 & m3) | (g3 & m6) | (g6 & (m0 | m1 | m5 | m12 | m14)) | (g7 & m11) | (g8 & m8) | (g9 & (m4 | m7 | m9 | m13)) | (gb & m10) | (gc & (m2 | m15));
    o2 = (g1 & (m0 | m3)) | (g4 & m15) | (g5 & m5) | (g6 & (m8 | m13)) | (g7 & m6) | (g8 & m9) | (g9 & m12) | (ga & m7) | (gb & (m4 | m11)) | (gc & m10) | (ge & m1) | (m14);
    o3 = (g2 & (m1 | m4 | m10 | m14)) | (g5 & (m6 | m8)) | (g6 & (m3 | m15)) | (g9 & (m2 | m7 | m11)) | (ga & m13) | (gd & (m5 | m9 | m12)) | (ge & m0);
}

// S4: 135 operations
template <class V>
[[gnu::always_inline]] inline void s4(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g1 & m10) | (g3 & m13) | (g6 & (m0 | m5 | m14)) | (g7 & m2) | (g9 & (m6 | m12)) | (gb & (m1 | m15)) | (gc & (m4 | m8)) | (gd & m7) | (ge & m11);
    o1 = (g1 & m2) | (g3 & (m0 | m5 | m14)) | (g4 & m7) | (g6 & (m4 | m8)) | (g7 & m11) | (g8 & m10) | (g9 & m13) | (ga & (m3 | m9)) | (gc & (m6 | m12)) | (gd & (m1 | m15));
    o2 = (g1 & m12) | (g3 & (m2 | m7 | m9)) | (g4 & (m6 | m8)) | (g6 & m10) | (g7 & m5) | (g9 & (m3 | m15)) | (ga & (m4 | m14)) | (gc & (m1 | m11)) | (gd & m0) | (ge & m13);
    o3 = (g3 & (m3 | m15)) | (g6 & (m2 | m7 | m9)) | (g7 & m12) | (g8 & m13) | (g9 & (m1 | m11)) | (gb & m0) | (gc & m10) | (gd & (m6 | m8)) | (ge & m5);
}

// S5: 142 operations
template <class V>
[[gnu::always_inline]] inline void s5(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g2 & m13) | (g3 & (m6 | m14)) | (g4 & m4) | (g5 & (m8 | m15)) | (g6 & (m3 | m10)) | (g8 & m2) | (g9 & m12) | (ga & m0) | (gb & (m1 | m11)) | (gc & (m7 | m9)) | (gd & m5);
    o1 = (g1 & m1) | (g3 & m4) | (g5 & (m11 | m12)) | (g6 & (m0 | m6 | m10 | m15)) | (g8 & m13) | (g9 & (m2 | m7 | m9 | m14)) | (ga & m3) | (ge & (m5 | m8));
    o2 = (g1 & (m7 | m14)) | (g2 & m2) | (g3 & (m10 | m11)) | (g4 & m13) | (g5 & m4) | (g6 & m1) | (g8 & m9) | (gb & (m0 | m5)) | (gc & (m3 | m8)) | (gd & m6) | (ge & (m12 | m15));
    o3 = (g2 & m1) | (g3 & (m10 | m12)) | (g4 & m2) | (g6 & (m5 | m8 | m13)) | (g7 & m6) | (g8 & (m0 | m14)) | (g9 & (m4 | m15)) | (ga & m7) | (gd & (m3 | m9 | m11));
}

// S6: 142 operations
template <class V>
[[gnu::always_inline]] inline void s6(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g1 & m12) | (g2 & m10) | (g5 & m2) | (g6 & (m1 | m5 | m11 | m13)) | (g7 & m0) | (g8 & m8) | (g9 & (m3 | m4 | m7 | m9)) | (gb & m15) | (gc & m14) | (ge & m6);
    o1 = (g1 & m14) | (g2 & (m4 | m7)) | (g5 & m13) | (g6 & (m1 | m2 | m8 | m10)) | (g9 & (m0 | m9 | m12)) | (ga & m5) | (gb & m11) | (gc & m15) | (gd & (m3 | m6));
    o2 = (g1 & (m5 | m10)) | (g2 & m0) | (g3 & (m3 | m13)) | (g5 & m15) | (g6 & (m4 | m14)) | (g8 & m9) | (g9 & (m6 | m12)) | (gc & m7) | (gd & m2) | (ge & (m1 | m8 | m11));
    o3 = (g3 & m9) | (g4 & (m0 | m2 | m12)) | (g5 & m3) | (g6 & m7) | (g7 & (m13 | m14)) | (g8 & (m5 | m11)) | (g9 & m15) | (ga & m6) | (gb & (m1 | m4 | m10)) | (gc & m8);
}

// S7: 140 operations
template <class V>
[[gnu::always_inline]] inline void s7(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g1 & m10) | (g2 & (m0 | m5)) | (g3 & m13) | (g5 & (m4 | m9)) | (g6 & m14) | (g7 & m7) | (g8 & (m12 | m15)) | (g9 & (m1 | m6)) | (gd & m3) | (ge & (m2 | m8 | m11));
    o1 = (g1 & m14) | (g2 & m8) | (g4 & (m1 | m6)) | (g6 & (m10 | m13)) | (g7 & (m3 | m4)) | (g8 & (m2 | m5)) | (g9 & m12) | (ga & m15) | (gb & (m0 | m11)) | (gd & (m7 | m9));
    o2 = (g1 & m4) | (g3 & m3) | (g4 & (m5 | m10)) | (g6 & (m9 | m15)) | (g7 & (m2 | m8)) | (g8 & m0) | (g9 & (m1 | m11 | m14)) | (ga & m12) | (gb & m13) | (gc & m6) | (ge & m7);
    o3 = (g1 & (m12 | m15)) | (g3 & m10) | (g6 & (m0 | m3 | m5 | m6 | m13)) | (g9 & (m1 | m4 | m7 | m8 | m11)) | (gc & m14) | (ge & (m2 | m9));
}

// S8: 140 operations
template <class V>
[[gnu::always_inline]] inline void s8(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {
    const V g1 = ~(a0 | a5);
    const V g2 = a5 & ~a0;
    const V g3 = ~a0;
    const V g4 = a0 & ~a5;
    const V g5 = ~a5;
    const V g6 = a0 ^ a5;
    const V g7 = ~(a0 & a5);
    const V g8 = a0 & a5;
    const V g9 = ~(a0 ^ a5);
    const V ga = a5;
    const V gb = a5 | ~a0;
    const V gc = a0;
    const V gd = a0 | ~a5;
    const V ge = a0 | a5;
    const V p12_0 = ~(a1 | a2);
    const V p34_0 = ~(a3 | a4);
    const V p12_1 = a2 & ~a1;
    const V p34_1 = a4 & ~a3;
    const V p12_2 = a1 & ~a2;
    const V p34_2 = a3 & ~a4;
    const V p12_3 = a1 & a2;
    const V p34_3 = a3 & a4;
    const V m0 = p12_0 & p34_0;
    const V m1 = p12_0 & p34_1;
    const V m2 = p12_0 & p34_2;
    const V m3 = p12_0 & p34_3;
    const V m4 = p12_1 & p34_0;
    const V m5 = p12_1 & p34_1;
    const V m6 = p12_1 & p34_2;
    const V m7 = p12_1 & p34_3;
    const V m8 = p12_2 & p34_0;
    const V m9 = p12_2 & p34_1;
    const V m10 = p12_2 & p34_2;
    const V m11 = p12_2 & p34_3;
    const V m12 = p12_3 & p34_0;
    const V m13 = p12_3 & p34_1;
    const V m14 = p12_3 & p34_2;
    const V m15 = p12_3 & p34_3;
    o0 = (g1 & m0) | (g2 & (m3 | m13)) | (g3 & m14) | (g4 & m12) | (g6 & (m1 | m4)) | (g7 & m11) | (g8 & m7) | (g9 & m9) | (gb & (m2 | m8)) | (gc & (m10 | m15)) | (gd & (m5 | m6));
    o1 = (g1 & m15) | (g2 & (m1 | m10)) | (g5 & (m0 | m5 | m11 | m12)) | (g6 & m6) | (g9 & (m3 | m4)) | (ga & (m7 | m8 | m13)) | (gd & m14) | (ge & (m2 | m9));
    o2 = (g3 & (m4 | m11)) | (g4 & (m7 | m9)) | (g6 & m13) | (g7 & (m1 | m6 | m10)) | (g8 & (m2 | m3 | m14)) | (g9 & m8) | (gb & (m5 | m15)) | (gc & (m0 | m12));
    o3 = (g2 & m2) | (g3 & (m5 | m6 | m9)) | (g4 & m4) | (g6 & (m11 | m14)) | (g7 & m0) | (g8 & m8) | (g9 & (m7 | m10 | m15)) | (gc & (m3 | m13)) | (gd & m12) | (ge & m1);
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
