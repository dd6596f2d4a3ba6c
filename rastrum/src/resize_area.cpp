// Area averaging: each destination pixel is the mean of the source area it
// covers, fractional source pixels weighted by the part covered.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "resize_plan.h"

namespace rastrum {

AxisPlan BuildAreaPlan(int32_t srcSize, int32_t dstSize) {
  // In units of 1 / dstSize source pixels every boundary is an integer:
  // destination index d covers [d × srcSize, (d + 1) × srcSize) and source
  // index i covers [i × dstSize, (i + 1) × dstSize), so the overlaps are exact.
  const int64_t srcUnit = dstSize, dstUnit = srcSize;
  AxisPlanBuilder builder(srcSize, dstSize);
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

}  // namespace rastrum
