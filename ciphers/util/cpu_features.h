// What the processor offers, asked once: the bulk cipher functions pick a
// SIMD form from it at run time, so one build runs everywhere. The
// environment may lower the level (cpu_features.cpp): OCELOT_MAX_ISA=sse2
// leaves out AVX2 and the other later extensions, and OCELOT_MAX_ISA=portable
// or OCELOT_PORTABLE=1 every SIMD form (the test suite runs each way).
#pragma once

namespace ocelot::cpu {

// AVX2, present and enabled by the operating system, and allowed.
bool use_avx2();

// SSE2 (every x86-64 processor), and allowed.
bool use_sse2();

// The SHA extensions (sha1rnds4 and the rest) with SSE4.1, and allowed (not at the SSE2 level).
bool use_sha_ni();

// BMI1 and BMI2 (andn, rorx and the rest), and allowed (not at the SSE2 level).
bool use_bmi2();

}  // namespace ocelot::cpu
