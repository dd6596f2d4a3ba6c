/*
 * Scalar resize kernels, registered in the generic slot of the per-level kernel tables. The row
 * pass sums weighted source rows into 16-bit samples, and the column pass sums those samples into
 * destination bytes. The same kernel is used for every layout, with the sample count, byte stride
 * and channel order fixed at compile time. `ResizeAt` builds its tables on the first call and then
 * returns the table for the level asked for.
 */
#include <algorithm>
#include <cstddef>

#include "resize_kernels.h"

namespace rastrum {
namespace {

void FilterRows(const uint8_t* const* rows, const int16_t* weights, int32_t count, int32_t begin, int32_t end,
                int16_t* out) {
  for (int32_t i = begin; i < end; ++i) {
    // Adding half of 1 << kRowPassShift (256, so 128) before the shift rounds halves up. For
    // example, a sum of 384 (1.5 units) becomes 2.
    int32_t sum = 1 << (kRowPassShift - 1);
    for (int32_t k = 0; k < count; ++k) sum += weights[k] * rows[k][i];
    // Saturates as the vector packs do; the weight bounds keep sums inside anyway.
    out[i] = static_cast<int16_t>(std::clamp(sum >> kRowPassShift, -32768, 32767));
  }
}

void FilterRowsSmall(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                     int16_t* out) {
  for (int32_t i = begin; i < end; ++i) {
    int32_t sum = 0;
    for (int32_t k = 0; k < count; ++k) sum += weights[k] * rows[k][i];
    // There is no shift or clamp here because the weights total at most kSmallRowTotal, so 255
    // times that total still fits in 16 bits.
    out[i] = static_cast<int16_t>(sum);
  }
}

template <ColumnLayout kLayout>
void FilterColumns(const int16_t* samples, const ColumnPlan& plan, int32_t begin, int32_t end, uint8_t* dst) {
  constexpr int kIn = SourceSamples(kLayout), kStride = DestinationBytes(kLayout);
  // kAC4 writes only bytes 0..2 and keeps byte 3. kC4ToC3 reads four samples but writes three
  // bytes.
  constexpr int kOut = kLayout == ColumnLayout::kC1 ? 1 : 3;
  for (int32_t x = begin; x < end; ++x) {
    const int16_t* w = plan.weights + static_cast<std::ptrdiff_t>(x) * plan.taps;
    // Tap t of channel c is read at `t * kIn + channel`, counting from the sample of pixel
    // `plan.first[x]`.
    const int16_t* s = samples + static_cast<std::ptrdiff_t>(plan.first[x]) * kIn;
    uint8_t* d = dst + static_cast<std::ptrdiff_t>(x) * kStride;
    for (int c = 0; c < kOut; ++c) {
      const int32_t channel = plan.order[c];
      int32_t sum = 1 << (kColumnPassShift - 1);
      for (int32_t t = 0; t < plan.taps; ++t) sum += w[t] * s[t * kIn + channel];
      // The clamp is needed because cubic and Lanczos lobes can overshoot below 0 or above 255.
      d[c] = static_cast<uint8_t>(std::clamp(sum >> kColumnPassShift, 0, 255));
    }
  }
}

}  // namespace

void UpgradeResizeGeneric(ResizeKernels& table) {
  table.filterRows = FilterRows;
  table.filterRowsSmall = FilterRowsSmall;
  table.filterColumnsC1 = FilterColumns<ColumnLayout::kC1>;
  table.filterColumnsC3 = FilterColumns<ColumnLayout::kC3>;
  table.filterColumnsAC4 = FilterColumns<ColumnLayout::kAC4>;
  table.filterColumnsC4ToC3 = FilterColumns<ColumnLayout::kC4ToC3>;
}

const ResizeKernels& ResizeAt(SimdLevel level) {
  static const auto tables = BuildLevelTables<ResizeKernels>(
      {UpgradeResizeGeneric, UpgradeResizeSse2, UpgradeResizeSsse3, UpgradeResizeAvx2, UpgradeResizeAvx512});
  return tables[static_cast<int>(level)];
}

const ResizeKernels& Resize() { return ResizeAt(SelectedLevel()); }

}  // namespace rastrum
