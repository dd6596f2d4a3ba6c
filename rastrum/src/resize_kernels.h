// Row kernels of the resize. Every filter is separable and runs as two passes
// over fixed-point weight tables: the source rows of one destination row are
// summed into 16-bit samples, then each destination pixel sums its source
// columns. Vector and scalar kernels do the same integer arithmetic, so they
// agree to the byte.
#pragma once

#include <cstdint>

#include "simd_level.h"

namespace rastrum {

// A destination index's weights sum to 1 << kResizeWeightBits, except for
// small row weights and the column weights paired with them (resize_plan.h).
inline constexpr int kResizeWeightBits = 14;
// Fraction bits of the row pass's samples: with 6, the overshoot of the cubic
// and Lanczos lobes (about 1.3 × 255) still fits a signed 16-bit sample. The
// small-weight row pass leaves its weights' total per level instead.
inline constexpr int kResizeSampleFractionBits = 6;
inline constexpr int kRowPassShift = kResizeWeightBits - kResizeSampleFractionBits;
inline constexpr int kColumnPassShift = kResizeWeightBits + kResizeSampleFractionBits;
// Small row weights fit signed bytes, and 255 times their total a 16-bit sample.
inline constexpr int kSmallRowTotal = 127;
// Samples a column kernel may read past the last source pixel's (a whole
// block window); the caller zeroes them.
inline constexpr int kResizeSampleSlack = 64;

// What the column pass reads per source pixel and writes per destination pixel.
enum class ColumnLayout {
  kC1,      // one sample, one byte
  kC3,      // three samples, three bytes
  kAC4,     // four samples, four bytes of which 0..2 are written and 3 kept
  kC4ToC3,  // four samples, three bytes: byte c is sample ColumnPlan::order[c]
};

constexpr int SourceSamples(ColumnLayout layout) {
  return layout == ColumnLayout::kC1 ? 1 : layout == ColumnLayout::kC3 ? 3 : 4;
}

constexpr int DestinationBytes(ColumnLayout layout) {
  return layout == ColumnLayout::kC1 ? 1 : layout == ColumnLayout::kAC4 ? 4 : 3;
}

// The column plan regrouped for kernels that permute samples: destination
// bytes (byte c of pixel x at x * DestinationBytes + c, each its own sum) in blocks of
// kColumnBlockSamples, each reading a window of kColumnBlockWindow samples from
// windowStart[block]. For each destination sample, the window indices of its
// first two taps (each further pair is two pixels on), and per tap pair its
// two weights, ordered for pmaddwd.
inline constexpr int kColumnBlockSamples = 16;
inline constexpr int kColumnBlockWindow = 64;
struct ColumnBlocks {
  int32_t count;  // whole blocks; zero when some block's taps do not fit its window
  const int32_t* windowStart;
  const int16_t* index;    // count × 2 kColumnBlockSamples
  const int16_t* weights;  // count × tap pairs × 2 kColumnBlockSamples
};

// Destination pixel x sums `taps` source pixels from first[x] on, weighted by
// weights[x * taps + t]. taps is even so vector kernels can take pairs.
struct ColumnPlan {
  int32_t taps;
  const int32_t* first;
  const int16_t* weights;
  // The same weights for the per-pixel vector kernels: tap pair p of pixel x
  // as four copies of its two weights at (p * width + x) * 8, so neighbouring
  // pixels' copies lie side by side.
  int32_t width;
  const int16_t* pairWeights;
  ColumnBlocks blocks;
  // The source sample of each destination byte for ColumnLayout::kC4ToC3,
  // else 0, 1, 2.
  int32_t order[3];
};

// Destination pixels [begin, end) of one row; dst is the row's first pixel.
using FilterColumnsKernel = void (*)(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end,
                                     uint8_t* dst);
// The same for two rows at once: row k's samples[k] into dst[k].
using FilterColumnPairKernel = void (*)(const int16_t* const samples[2], const ColumnPlan& plan, int32_t begin,
                                        int32_t end, uint8_t* const dst[2]);

struct ResizeKernels {
  // out[i] for i in [begin, end) = the weighted sum of rows[k][i], k < count
  // (count even), with kRowPassShift fraction bits dropped and rounded.
  void (*filterRows)(const uint8_t* const* rows, const int16_t* weights, int32_t count, int32_t begin, int32_t end,
                     int16_t* out);
  // The same with whole-number weights of at most kSmallRowTotal in all: the
  // exact sum, nothing dropped.
  void (*filterRowsSmall)(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                          int16_t* out);
  FilterColumnsKernel filterColumnsC1;
  FilterColumnsKernel filterColumnsC3;
  FilterColumnsKernel filterColumnsAC4;
  FilterColumnsKernel filterColumnsC4ToC3;
  // Two-row forms where a level shares loads between the rows, else null.
  FilterColumnPairKernel filterColumnPairsC1;
  FilterColumnPairKernel filterColumnPairsC3;
  FilterColumnPairKernel filterColumnPairsAC4;
  FilterColumnPairKernel filterColumnPairsC4ToC3;
  // Whether the column kernels read ColumnPlan::blocks, so it is worth building.
  bool usesColumnBlocks;
};

// The kernel of the layout among one per layout.
template <class Kernel>
Kernel ForLayout(ColumnLayout layout, Kernel c1, Kernel c3, Kernel ac4, Kernel c4ToC3) {
  switch (layout) {
    case ColumnLayout::kC1:
      return c1;
    case ColumnLayout::kC3:
      return c3;
    case ColumnLayout::kAC4:
      return ac4;
    case ColumnLayout::kC4ToC3:
      break;
  }
  return c4ToC3;
}

inline FilterColumnsKernel FilterColumnsFor(const ResizeKernels& table, ColumnLayout layout) {
  return ForLayout(layout, table.filterColumnsC1, table.filterColumnsC3, table.filterColumnsAC4,
                   table.filterColumnsC4ToC3);
}

inline FilterColumnPairKernel FilterColumnPairsFor(const ResizeKernels& table, ColumnLayout layout) {
  return ForLayout(layout, table.filterColumnPairsC1, table.filterColumnPairsC3, table.filterColumnPairsAC4,
                   table.filterColumnPairsC4ToC3);
}

const ResizeKernels& Resize();
const ResizeKernels& ResizeAt(SimdLevel level);

void UpgradeResizeGeneric(ResizeKernels& table);
void UpgradeResizeSse2(ResizeKernels& table);
void UpgradeResizeSsse3(ResizeKernels& table);
void UpgradeResizeAvx2(ResizeKernels& table);
void UpgradeResizeAvx512(ResizeKernels& table);

}  // namespace rastrum
