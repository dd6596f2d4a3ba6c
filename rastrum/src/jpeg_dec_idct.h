// Inverse DCT kernels of the decoder: dequantisation, inverse transform, the
// +128 level shift and clamping in one step per block.
#pragma once

#include <cstdint>

#include "simd_level.h"

namespace rastrum {

// Coefficients arrive in the column-major order of kZigzagToBlock, and every
// kernel leaves them all zero for the next block. The dequantisation table, in
// the same order, is the quantiser times the float transform's scale factors
// (see BuildDequantTable); every kernel takes the same table.
// One block's transform: its coefficients, table and destination.
struct IdctBlock {
  int16_t* coefficients;
  const float* dequant;
  uint8_t* dst;
  int32_t step;
};

struct DecKernels {
  void (*idct8x8)(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step);
  // The same for a block whose coefficients all lie in the first kLowEnd
  // zig-zag positions, hence in its top-left 4×4 frequencies.
  void (*idct8x8Low)(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step);
  // Reduced outputs: each sample is the mean of a 2×2 or 4×4 group of the
  // full-size block's samples, computed straight from the coefficients.
  void (*idct4x4)(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step);
  void (*idct2x2)(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step);
  // idct8x8 and idct8x8Low on two blocks at once, where a level's vectors are
  // wide enough for both; null where they are not.
  void (*idct8x8Pair)(const IdctBlock& a, const IdctBlock& b);
  void (*idct8x8LowPair)(const IdctBlock& a, const IdctBlock& b);
};

inline constexpr int32_t kLowEnd = 10;

const DecKernels& Dec();
const DecKernels& DecAt(SimdLevel level);

void UpgradeDecGeneric(DecKernels& table);
void UpgradeDecSse2(DecKernels& table);
void UpgradeDecAvx2(DecKernels& table);
void UpgradeDecAvx512(DecKernels& table);

// Fills the 64-entry table (block order) from quantisation values in zig-zag order.
void BuildDequantTable(const uint8_t* zigzagValues, float* dequant);

// The sample every pixel of a block with only a DC coefficient takes.
uint8_t DcSample(int16_t dc, const float* dequant);

}  // namespace rastrum
