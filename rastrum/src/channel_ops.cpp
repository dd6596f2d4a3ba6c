// Byte-order and channel exports: one row kernel applied row by row.
#include "channel_kernels.h"
#include "image_checks.h"

using namespace rastrum;

namespace {

int32_t SwapRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 const int32_t order[3]) {
  // The kernel is read from the selected level's table once per call, not once per row.
  const auto row = Channel().swapC4ToC3Row;
  // CoalesceRows is given each buffer's step and bytes per pixel. The loop then runs over run.rows
  // rows of run.count pixels, not over height rows of width pixels.
  const RowRun run = CoalesceRows(width, height, {{srcStep, 4}, {dstStep, 3}});
  for (int32_t y = 0; y < run.rows; ++y) row(Row(src, srcStep, y), Row(dst, dstStep, y), run.count, order);
  return RASTRUM_OK;
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL SwapC4ToC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                            int32_t width, int32_t height, const int32_t* order) {
  if (int32_t status = CheckImageArgs({src, dst, order}, {srcStep, dstStep}, width, height)) return status;
  // Order was already passed to CheckImageArgs with the other pointers. A value outside 0..3 would
  // select a byte beyond the 4-byte pixel, so such an order is refused before any row is written.
  for (int k = 0; k < 3; ++k)
    if (order[k] < 0 || order[k] > 3) return RASTRUM_ERR_CHANNEL_ORDER;
  return SwapRows(src, srcStep, dst, dstStep, width, height, order);
}

RASTRUM_API int32_t RASTRUM_CALL RGB32ToRGB888(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height) {
  // Keeping bytes 0..2 drops the fourth byte, so a source pixel B, G, R, X becomes B, G, R.
  static constexpr int32_t kKeep[3] = {0, 1, 2};
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height)) return status;
  return SwapRows(src, srcStep, dst, dstStep, width, height, kKeep);
}

RASTRUM_API int32_t RASTRUM_CALL BGR32ToRGB888(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height) {
  // Reversing bytes 0..2 turns a BGR32 pixel R, G, B, X into the RGB888 order B, G, R.
  static constexpr int32_t kReverse[3] = {2, 1, 0};
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height)) return status;
  return SwapRows(src, srcStep, dst, dstStep, width, height, kReverse);
}

RASTRUM_API int32_t RASTRUM_CALL RGB888ToRGB32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height)) return status;
  const auto row = Channel().c3ToC4Row;
  // Rows are processed one at a time at full width, with no coalescing.
  for (int32_t y = 0; y < height; ++y) row(Row(src, srcStep, y), Row(dst, dstStep, y), width);
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL BGR888ToRGB888(uint8_t* image, int32_t step, int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({image}, {step}, width, height)) return status;
  // Exchanging bytes 0 and 2 undoes itself, so a second call restores the image.
  const auto row = Channel().swapOuter888Row;
  for (int32_t y = 0; y < height; ++y) row(Row(image, step, y), width);
  return RASTRUM_OK;
}

}  // extern "C"
