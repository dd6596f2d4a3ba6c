// Resize exports: argument checks, the choice of filter, and the two passes
// run row by row over the weight tables of both axes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "aligned_vector.h"
#include "image_checks.h"
#include "resize_kernels.h"
#include "resize_plan.h"
#include "resize_plan_cache.h"
#include "simd_level.h"

using namespace rastrum;

namespace {

struct Planes {
  const uint8_t* src[3];
  uint8_t* dst[3];
  int count;
};

struct Geometry {
  int32_t srcStep, srcWidth, srcHeight, dstStep, dstWidth, dstHeight;
};

// Mode modulo 8, negative modes included; 5..7 act as bilinear. Small sources
// step down to the next simpler filter that still has pixels enough around it.
ResizeFilter SelectFilter(int32_t mode, int32_t srcWidth, int32_t srcHeight) {
  static constexpr ResizeFilter kByMode[8] = {ResizeFilter::kNearest,  ResizeFilter::kBilinear, ResizeFilter::kBicubic,
                                              ResizeFilter::kArea,     ResizeFilter::kLanczos,  ResizeFilter::kBilinear,
                                              ResizeFilter::kBilinear, ResizeFilter::kBilinear};
  ResizeFilter filter = kByMode[((mode % 8) + 8) % 8];
  const int32_t smaller = std::min(srcWidth, srcHeight);
  if (filter == ResizeFilter::kLanczos && smaller < 8) filter = ResizeFilter::kBicubic;
  if (filter == ResizeFilter::kBicubic && smaller < 4) filter = ResizeFilter::kBilinear;
  if (filter == ResizeFilter::kBilinear && smaller < 2) filter = ResizeFilter::kNearest;
  return filter;
}

// The source rows of destination row y with a non-zero weight, an even number
// of them as the kernels take pairs: an odd one out gets a zero-weighted
// partner. sources and weights hold taps + 1 entries.
template <class Weight>
int32_t GatherRows(const AxisPlan& rows, int32_t y, const uint8_t* plane, int32_t step, const uint8_t** sources,
                   Weight* weights) {
  const int16_t* planned = rows.weights.data() + static_cast<std::ptrdiff_t>(y) * rows.taps;
  int32_t count = 0;
  for (int32_t t = 0; t < rows.taps; ++t) {
    if (planned[t] == 0) continue;
    sources[count] = Row(plane, step, rows.first[y] + t);
    weights[count++] = static_cast<Weight>(planned[t]);
  }
  if (count % 2 != 0) {
    sources[count] = sources[count - 1];
    weights[count++] = 0;
  }
  return count;
}

// The source rows [from, to) that destination rows next..last read and row
// next - 1 does not.
struct RowRange {
  int32_t from, to;
};

RowRange NewRows(const AxisPlan& rows, int32_t next, int32_t last, int32_t srcHeight) {
  return {std::max(rows.first[next - 1] + rows.taps, rows.first[next]),
          std::min(rows.first[last] + rows.taps, srcHeight)};
}

constexpr int32_t kCacheLine = 64;

// The byte-weight row kernels step through a row from where their loads fall
// on whole vectors, byte i of the row giving sample i. Started this many
// samples into their buffer (which is aligned to a cache line), the samples
// of a row whose first byte is at `row` take those steps' stores on whole
// vectors too: stores split over two cache lines made the reduction of a
// desktop new in every frame about a fourteenth slower. A plane's rows share
// the first row's offset when its step is whole cache lines (a desktop's is);
// other rows only lose the alignment, never the result.
constexpr int32_t kSampleShiftLimit = kCacheLine / 2;
int32_t SampleShift(const uint8_t* row) {
  const auto toAligned = static_cast<int32_t>((0 - reinterpret_cast<std::uintptr_t>(row)) % kCacheLine);
  return (kSampleShiftLimit - toAligned % kSampleShiftLimit) % kSampleShiftLimit;
}

constexpr ChannelOrder kIdentityOrder = {0, 1, 2};

// The layout's channels; the identity where it has no order of its own.
struct Layout {
  ColumnLayout columns;
  ChannelOrder order = kIdentityOrder;
};

// The column pass of one or two rows: two at once where the level has a
// kernel that shares work between them, else one after the other.
struct ColumnPass {
  FilterColumnsKernel one;
  FilterColumnPairKernel two;
  void operator()(const int16_t* const samples[2], const ColumnPlan& plan, int32_t width, uint8_t* const dst[2],
                  int32_t rows) const {
    if (rows == 2 && two) return two(samples, plan, 0, width, dst);
    for (int32_t r = 0; r < rows; ++r) one(samples[r], plan, 0, width, dst[r]);
  }
};

void ResizePlanes(const Planes& planes, const Geometry& g, const Layout& layout, ResizeFilter filter) {
  static const bool prefetchRows = RowPrefetchPays();
  const ResizeKernels& kernels = Resize();
  const int samplesPerPixel = SourceSamples(layout.columns);
  const ColumnPass columnPass{FilterColumnsFor(kernels, layout.columns), FilterColumnPairsFor(kernels, layout.columns)};
  const auto tables = TablesFor({filter, g.srcWidth, g.srcHeight, g.dstWidth, g.dstHeight, layout.columns,
                                 layout.order, kernels.usesColumnBlocks});
  const AxisPlans& plans = tables->axes;
  const ColumnPlan& columnPlan = tables->columnTables.Plan();
  const int32_t rowLength = g.srcWidth * samplesPerPixel;
  const std::size_t slots = static_cast<std::size_t>(plans.rows.taps) + 1;
  std::vector<const uint8_t*> sources(slots);
  std::vector<int16_t> weights(slots);
  std::vector<int8_t> smallWeights(slots);
  for (int p = 0; p < planes.count; ++p) {
    // Per plane, as the start of the samples follows the plane's alignment:
    // the slack past the samples stays zero only while the start stays put.
    const auto sampleRow = [&] {
      return AlignedVector<int16_t>(static_cast<std::size_t>(rowLength) + kResizeSampleSlack + kSampleShiftLimit, 0);
    };
    AlignedVector<int16_t> sampleRows[2] = {sampleRow(), sampleRow()};
    const int32_t shift = SampleShift(planes.src[p]);
    int16_t* const samples[2] = {sampleRows[0].data() + shift, sampleRows[1].data() + shift};
    const auto rowPass = [&](int32_t y, int16_t* out) {
      if (plans.smallRows) {
        const int32_t count = GatherRows(plans.rows, y, planes.src[p], g.srcStep, sources.data(), smallWeights.data());
        kernels.filterRowsSmall(sources.data(), smallWeights.data(), count, 0, rowLength, out);
      } else {
        const int32_t count = GatherRows(plans.rows, y, planes.src[p], g.srcStep, sources.data(), weights.data());
        kernels.filterRows(sources.data(), weights.data(), count, 0, rowLength, out);
      }
    };
    // Two destination rows a step, so a two-row column kernel loads its
    // weights and indices once for both.
    for (int32_t y = 0; y < g.dstHeight; y += 2) {
      const int32_t rows = std::min(2, g.dstHeight - y);
      for (int32_t r = 0; r < rows; ++r) {
        rowPass(y + r, samples[r]);
        // Where it pays, the rows that row y + r + 2 adds (after the first
        // row pass, row 1's too) are fetched while the next row pass and this
        // step's column pass run. The row pass reads its rows side by side,
        // more streams than some hardware prefetchers follow well: on an AMD
        // EPYC a source fresh from memory (a new desktop every frame) takes
        // 1.4 times as long without this, while on an Intel Xeon it takes 1.3
        // times as long with it. Asked for after a row pass, their loads do
        // not queue ahead of its own; two rows ahead rather than one, as the
        // column pass that hides them comes every other row. The loop stays
        // here: GCC takes a function holding only prefetches for a pure one
        // and drops the calls to it.
        const int32_t next = y + r == 0 ? 1 : y + r + 2, last = std::min(y + r + 2, g.dstHeight - 1);
        if (prefetchRows && next <= last)
          for (RowRange fresh = NewRows(plans.rows, next, last, g.srcHeight); fresh.from < fresh.to; ++fresh.from) {
            const uint8_t* row = Row(planes.src[p], g.srcStep, fresh.from);
            for (int32_t i = 0; i < rowLength; i += kCacheLine) __builtin_prefetch(row + i);
            __builtin_prefetch(row + rowLength - 1);
          }
      }
      uint8_t* const dst[2] = {Row(planes.dst[p], g.dstStep, y), Row(planes.dst[p], g.dstStep, y + rows - 1)};
      columnPass(samples, columnPlan, g.dstWidth, dst, rows);
    }
  }
}

int32_t ResizeImage(const Planes& planes, const Geometry& g, int32_t mode, const Layout& layout) {
  const ResizeFilter filter = SelectFilter(mode, g.srcWidth, g.srcHeight);
  if (filter == ResizeFilter::kArea && (g.dstWidth > g.srcWidth || g.dstHeight > g.srcHeight))
    return RASTRUM_ERR_INTERPOLATION;
  // A row of 16-bit samples must be addressable with 32-bit indices.
  if (static_cast<int64_t>(g.srcWidth) * SourceSamples(layout.columns) > INT32_MAX - kResizeSampleSlack)
    return RASTRUM_ERR_NO_MEMORY;
  try {
    ResizePlanes(planes, g, layout, filter);
  } catch (const std::bad_alloc&) {
    return RASTRUM_ERR_NO_MEMORY;
  } catch (const std::length_error&) {  // tables longer than a vector can hold
    return RASTRUM_ERR_NO_MEMORY;
  }
  return RASTRUM_OK;
}

int32_t CheckSizes(const Geometry& g) {
  const bool positive = g.srcWidth > 0 && g.srcHeight > 0 && g.dstWidth > 0 && g.dstHeight > 0;
  return positive ? RASTRUM_OK : RASTRUM_ERR_SIZE;
}

int32_t ResizePacked(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                     int32_t dstStep, int32_t dstWidth, int32_t dstHeight, int32_t mode, ColumnLayout columns,
                     const int32_t* order = kIdentityOrder.data()) {
  const Geometry g{srcStep, srcWidth, srcHeight, dstStep, dstWidth, dstHeight};
  if (AnyNull({src, dst, order})) return RASTRUM_ERR_NULL;
  if (AnyStepNotPositive({srcStep, dstStep})) return RASTRUM_ERR_STEP;
  if (int32_t status = CheckSizes(g)) return status;
  Layout layout{columns};
  if (columns == ColumnLayout::kC4ToC3)
    for (int k = 0; k < 3; ++k) {
      if (order[k] < 0 || order[k] > 3) return RASTRUM_ERR_CHANNEL_ORDER;
      layout.order[k] = order[k];
    }
  return ResizeImage({{src}, {dst}, 1}, g, mode, layout);
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL ResizeC1(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                          uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                          int32_t mode) {
  return ResizePacked(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, mode, ColumnLayout::kC1);
}

RASTRUM_API int32_t RASTRUM_CALL ResizeC3(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                          uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                          int32_t mode) {
  return ResizePacked(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, mode, ColumnLayout::kC3);
}

RASTRUM_API int32_t RASTRUM_CALL ResizeAC4(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                           uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                           int32_t mode) {
  return ResizePacked(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, mode, ColumnLayout::kAC4);
}

RASTRUM_API int32_t RASTRUM_CALL ResizeP3(const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
                                          int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst0,
                                          uint8_t* dst1, uint8_t* dst2, int32_t dstStep, int32_t dstWidth,
                                          int32_t dstHeight, int32_t mode) {
  const Geometry g{srcStep, srcWidth, srcHeight, dstStep, dstWidth, dstHeight};
  if (AnyNull({src0, src1, src2, dst0, dst1, dst2})) return RASTRUM_ERR_NULL;
  if (AnyStepNotPositive({srcStep, dstStep})) return RASTRUM_ERR_STEP;
  if (int32_t status = CheckSizes(g)) return status;
  return ResizeImage({{src0, src1, src2}, {dst0, dst1, dst2}, 3}, g, mode, {ColumnLayout::kC1});
}

RASTRUM_API int32_t RASTRUM_CALL ResizeSwapC4ToC3(const uint8_t* src, int32_t srcStep, int32_t srcWidth,
                                                  int32_t srcHeight, uint8_t* dst, int32_t dstStep, int32_t dstWidth,
                                                  int32_t dstHeight, int32_t mode, const int32_t* order) {
  return ResizePacked(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, mode,
                      ColumnLayout::kC4ToC3, order);
}

}  // extern "C"
