/*
 * Portable row kernels for the channel operations, working one byte at a time.
 * UpgradeChannelGeneric puts them into the first slot of the per-level list that ChannelAt passes
 * to BuildLevelTables, and Channel() returns the table for the selected level.
 */
#include "channel_kernels.h"

namespace rastrum {
namespace {

void SwapC4ToC3Row(const uint8_t* src, uint8_t* dst, int32_t width, const int32_t order[3]) {
  // Each order value indexes a byte within the 4-byte source pixel, so every value must lie in
  // 0..3.
  const int32_t o0 = order[0], o1 = order[1], o2 = order[2];
  for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
    dst[0] = src[o0];
    dst[1] = src[o1];
    dst[2] = src[o2];
  }
}

void C3ToC4Row(const uint8_t* src, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
  }
}

void SwapOuter888Row(uint8_t* row, int32_t width) {
  for (int32_t x = 0; x < width; ++x, row += 3) {
    const uint8_t first = row[0];
    row[0] = row[2];
    row[2] = first;
  }
}

}  // namespace

void UpgradeChannelGeneric(ChannelKernels& table) {
  table.swapC4ToC3Row = SwapC4ToC3Row;
  table.c3ToC4Row = C3ToC4Row;
  table.swapOuter888Row = SwapOuter888Row;
}

const ChannelKernels& ChannelAt(SimdLevel level) {
  // The function-local static builds every level's table once, on the first call.
  static const auto tables = BuildLevelTables<ChannelKernels>(
      {UpgradeChannelGeneric, nullptr, UpgradeChannelSsse3, UpgradeChannelAvx2, UpgradeChannelAvx512});
  return tables[static_cast<int>(level)];
}

const ChannelKernels& Channel() { return ChannelAt(SelectedLevel()); }

}  // namespace rastrum
