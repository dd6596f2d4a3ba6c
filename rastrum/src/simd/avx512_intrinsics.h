// <immintrin.h> for the AVX-512 files. GCC 12's AVX-512 intrinsics read an
// undefined vector that its own -W(maybe-)uninitialized then reports (fixed in
// GCC 13); the warnings fire where the intrinsics are inlined, so they stay off
// for the rest of the including file.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

// v, kept by the compiler in a register: left to itself it may load a value
// again from memory rather than copy a register an instruction overwrites (a
// two-source permute, or a multiply it folds the load into).
static inline __m512i HeldInRegister(__m512i v) {
  asm("" : "+v"(v));
  return v;
}
