// Argument checks shared by the pixel primitives, in the order their status
// codes take precedence: null pointers, then steps, then sizes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "rastrum.h"

namespace rastrum {

inline bool AnyNull(std::initializer_list<const void*> pointers) {
  for (const void* p : pointers)
    if (p == nullptr) return true;
  return false;
}

inline bool AnyStepNotPositive(std::initializer_list<int32_t> steps) {
  for (int32_t s : steps)
    if (s <= 0) return true;
  return false;
}

// The widest row a kernel is given: the row kernels address their bytes with
// 32-bit offsets, and no pixel of these operations is wider than 4 bytes.
inline constexpr int32_t kMaxRowWidth = INT32_MAX / 4;

// -8 for a null pointer, -14 for a step that is not positive, -6 for a width or
// height below the minimum or a width above kMaxRowWidth, else 0.
inline int32_t CheckImageArgs(std::initializer_list<const void*> pointers, std::initializer_list<int32_t> steps,
                              int32_t width, int32_t height, int32_t minWidth = 1, int32_t minHeight = 1) {
  if (AnyNull(pointers)) return RASTRUM_ERR_NULL;
  if (AnyStepNotPositive(steps)) return RASTRUM_ERR_STEP;
  if (width < minWidth || width > kMaxRowWidth || height < minHeight) return RASTRUM_ERR_SIZE;
  return RASTRUM_OK;
}

// 35 when an odd width or height was rounded down to even, else 0.
inline int32_t OddSizeStatus(int32_t width, int32_t height) {
  return (width % 2 != 0 || height % 2 != 0) ? RASTRUM_WARN_ODD_SIZE : RASTRUM_OK;
}

// How a row kernel covers an image: rows calls of count units each.
struct RowRun {
  int32_t count;
  int32_t rows;
};

// Rows that follow one another without padding in every plane (each plane's
// step equals count times its bytes per unit) go to the kernel as one long
// row, which saves a call and a tail per row on small frames. The run stays
// within what one row of 32-bit byte offsets can address.
inline RowRun CoalesceRows(int32_t count, int32_t rows,
                           std::initializer_list<std::pair<int32_t, int32_t>> stepAndUnit) {
  int64_t widestUnit = 1;
  for (const auto& [step, unit] : stepAndUnit) {
    if (static_cast<int64_t>(step) != static_cast<int64_t>(count) * unit) return {count, rows};
    widestUnit = std::max<int64_t>(widestUnit, unit);
  }
  if (static_cast<int64_t>(count) * rows * widestUnit > INT32_MAX) return {count, rows};
  return {count * rows, 1};
}

// Row r of an image at a byte step; the step is positive and the product can
// exceed 32 bits on large images, so it is widened first.
template <class T>
inline T* Row(T* base, int32_t step, int32_t row) {
  return base + static_cast<std::ptrdiff_t>(step) * row;
}

}  // namespace rastrum
