// Area averaging: each destination pixel is the mean of the source area it
// covers, fractional source pixels weighted by the part covered.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "resize_kernels.h"
#include "resize_plan.h"

namespace rastrum {

AxisPlan BuildAreaPlan(int32_t srcSize, int32_t dstSize, int32_t total) {
  // In units of 1 / dstSize source pixels every boundary is an integer:
  // destination index d covers [d × srcSize, (d + 1) × srcSize) and source
  // index i covers [i × dstSize, (i + 1) × dstSize), so the overlaps are exact.
  const int64_t srcUnit = dstSize, dstUnit = srcSize;
  AxisPlanBuilder builder(srcSize, dstSize, total);
  std::vector<double> raw;
  for (int64_t d = 0; d < dstSize; ++d) {
    const int64_t begin = d * dstUnit, end = begin + dstUnit;
    const int64_t lo = begin / srcUnit, hi = (end - 1) / srcUnit;
    raw.clear();
    for (int64_t i = lo; i <= hi; ++i)
      raw.push_back(double(std::min(end, (i + 1) * srcUnit) - std::max(begin, i * srcUnit)));
    builder.Add(static_cast<int32_t>(lo), raw.data(), static_cast<int32_t>(raw.size()));
  }
  return builder.Finish();
}

int32_t SmallAreaTotal(int32_t srcSize, int32_t dstSize) {
  // All boundaries are multiples of g in the units above, so in units of g
  // the weights are whole and add up to span; any multiple of span will do.
  // The column weights then add up to ceil(2^kColumnPassShift / total), so
  // results lean up by at most total / 2^kColumnPassShift of themselves (exact
  // halves round up, as in integer averaging); the multiple is picked for the
  // least lean, none at all when the total is a power of two.
  const int64_t span = srcSize / std::gcd(srcSize, dstSize);
  constexpr int64_t kOne = int64_t(1) << kColumnPassShift;
  int64_t best = 0, bestLean = kOne;
  // Totals of at least 64 keep the column weights within 16 bits.
  for (int64_t total = (64 + span - 1) / span * span; total <= kSmallRowTotal; total += span) {
    const int64_t lean = (kOne + total - 1) / total * total - kOne;
    if (lean < bestLean) best = total, bestLean = lean;
  }
  return static_cast<int32_t>(best);
}

}  // namespace rastrum
