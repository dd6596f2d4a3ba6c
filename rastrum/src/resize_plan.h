// Weight tables of one resize axis: for each destination index, the source
// indices it reads and their fixed-point weights.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "aligned_vector.h"
#include "resize_kernels.h"

namespace rastrum {

enum class ResizeFilter { kNearest, kBilinear, kBicubic, kArea, kLanczos };

struct AxisPlan {
  int32_t taps = 0;              // weight slots per destination index, even
  std::vector<int32_t> first;    // source index of each destination index's slot 0
  std::vector<int16_t> weights;  // destination count × taps; zero where unused
};

// The source sample of each destination byte of ColumnLayout::kC4ToC3.
using ChannelOrder = std::array<int32_t, 3>;

// An AxisPlan of columns as the column kernels take it, with its blocks when
// the kernels use them.
class ColumnTables {
 public:
  ColumnTables(const AxisPlan& plan, ColumnLayout layout, const ChannelOrder& order, bool withBlocks);
  const ColumnPlan& Plan() const { return plan_; }

 private:
  ColumnPlan plan_;
  AlignedVector<int16_t> pairWeights_;
  std::vector<int32_t> windowStart_;
  AlignedVector<int16_t> index_, weights_;
};

// Gathers real-valued weights one destination index at a time and lays them
// out as an AxisPlan. Each index's weights are rounded through their running
// sum, so they add up to exactly the total asked for (flat areas stay flat)
// and no rounding error exceeds one unit.
class AxisPlanBuilder {
 public:
  // Each destination index's weights will sum to total.
  AxisPlanBuilder(int32_t srcSize, int32_t dstSize, int32_t total);
  // Weights of source indices lo, lo + 1, ... for the next destination index;
  // their total must be positive.
  void Add(int32_t lo, const double* raw, int32_t count);
  AxisPlan Finish();

 private:
  int32_t srcSize_;
  double total_;
  std::vector<int32_t> lo_, count_;
  std::vector<int32_t> offset_;  // into weights_, one per destination index and one past
  std::vector<int16_t> weights_;
  std::vector<int16_t> quantized_;  // the index being added, before trimming
};

// Exact area averaging for a reduction (dstSize <= srcSize), weights summing
// to total.
AxisPlan BuildAreaPlan(int32_t srcSize, int32_t dstSize, int32_t total);
// A total of 64..kSmallRowTotal for which every area weight is a whole
// number, or 0 when the boundaries fall on too fine a grid for one; the column
// weights then add up to ceil(2^kColumnPassShift / total).
int32_t SmallAreaTotal(int32_t srcSize, int32_t dstSize);
// Nearest, bilinear, bicubic or Lanczos sampling at pixel centres, weights
// summing to total.
AxisPlan BuildFilterPlan(ResizeFilter filter, int32_t srcSize, int32_t dstSize, int32_t total);

}  // namespace rastrum
