// Interpolating filters sampled at pixel centres: destination index d sits at
// source position (d + 0.5) / factor - 0.5, with the factor dst / src. When
// reducing, the kernel is stretched by 1 / factor so it averages over the
// source pixels it skips instead of aliasing. Edges repeat the outer pixel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "resize_plan.h"

namespace rastrum {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Triangle(double x) { return std::max(0.0, 1.0 - std::fabs(x)); }

// Keys' cubic convolution with a = -0.5 (Catmull-Rom): interpolates, and
// reproduces quadratics exactly.
double KeysCubic(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1) return ((a + 2) * x - (a + 3)) * x * x + 1;
  if (x < 2) return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
  return 0;
}

double Lanczos3(double x) {
  if (x == 0) return 1;
  if (std::fabs(x) >= 3) return 0;
  const double px = kPi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

struct Kernel {
  double (*function)(double);
  double radius;
};

Kernel KernelOf(ResizeFilter filter) {
  switch (filter) {
    case ResizeFilter::kBicubic:
      return {KeysCubic, 2};
    case ResizeFilter::kLanczos:
      return {Lanczos3, 3};
    default:
      return {Triangle, 1};
  }
}

AxisPlan BuildNearestPlan(int32_t srcSize, int32_t dstSize, int32_t total) {
  const double factor = double(dstSize) / double(srcSize);
  AxisPlanBuilder builder(srcSize, dstSize, total);
  const double one = 1;
  // The source pixel holding the destination pixel's centre; a centre on the
  // edge between two pixels takes the left one, as OpenCV's exact nearest does.
  for (int32_t d = 0; d < dstSize; ++d) {
    const double position = std::ceil((d + 0.5) / factor) - 1;
    builder.Add(static_cast<int32_t>(std::clamp(position, 0.0, double(srcSize - 1))), &one, 1);
  }
  return builder.Finish();
}

}  // namespace

AxisPlan BuildFilterPlan(ResizeFilter filter, int32_t srcSize, int32_t dstSize, int32_t total) {
  if (filter == ResizeFilter::kNearest) return BuildNearestPlan(srcSize, dstSize, total);
  const Kernel kernel = KernelOf(filter);
  const double factor = double(dstSize) / double(srcSize);
  const double stretch = std::min(factor, 1.0);
  const double support = kernel.radius / stretch;
  AxisPlanBuilder builder(srcSize, dstSize, total);
  std::vector<double> raw;
  for (int32_t d = 0; d < dstSize; ++d) {
    const double centre = (d + 0.5) / factor;  // in source pixel edges; pixel i's centre is i + 0.5
    const int64_t left = static_cast<int64_t>(std::floor(centre - support));
    const int64_t right = static_cast<int64_t>(std::ceil(centre + support));
    const int64_t lo = std::clamp<int64_t>(left, 0, srcSize - 1);
    const int64_t hi = std::clamp<int64_t>(right, 0, srcSize - 1);
    raw.assign(static_cast<std::size_t>(hi - lo + 1), 0.0);
    for (int64_t i = left; i <= right; ++i) {
      const double weight = kernel.function((double(i) + 0.5 - centre) * stretch);
      raw[static_cast<std::size_t>(std::clamp(i, lo, hi) - lo)] += weight;
    }
    builder.Add(static_cast<int32_t>(lo), raw.data(), static_cast<int32_t>(raw.size()));
  }
  return builder.Finish();
}

}  // namespace rastrum
