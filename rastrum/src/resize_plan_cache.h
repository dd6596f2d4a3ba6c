// The weight tables of a resize, kept for the geometries used last: a stream
// scales every frame the same way, and building the tables costs about a
// tenth of a 1920x1080 to 800x480 reduction.
#pragma once

#include <cstdint>
#include <memory>

#include "resize_plan.h"

namespace rastrum {

struct ResizeKey {
  ResizeFilter filter;
  int32_t srcWidth, srcHeight, dstWidth, dstHeight;
  ColumnLayout layout;
  ChannelOrder order;  // read for ColumnLayout::kC4ToC3 only
  bool withBlocks;  // whether the column kernels read ColumnPlan::blocks
  bool operator==(const ResizeKey&) const = default;
};

// Both axes' plans. The row pass's samples carry a fixed number of units per
// source level (2^kResizeSampleFractionBits, or the small row weights' total),
// so the column weights add up to 2^kColumnPassShift over it and the column
// pass drops it again.
struct AxisPlans {
  AxisPlan rows, columns;
  bool smallRows;  // row weights are small whole numbers for filterRowsSmall
};

struct ResizeTables {
  explicit ResizeTables(const ResizeKey& key);
  ResizeTables(const ResizeTables&) = delete;
  ResizeTables& operator=(const ResizeTables&) = delete;

  AxisPlans axes;
  ColumnTables columnTables;  // points into axes.columns
};

// The tables for key, built now or found among the last few built; safe to
// call from several threads. Throws std::bad_alloc or std::length_error.
std::shared_ptr<const ResizeTables> TablesFor(const ResizeKey& key);

}  // namespace rastrum
