// RGB <-> YCbCr exports: argument checks, then the row kernels row by row.
#include "image_checks.h"
#include "ycbcr_kernels.h"

using namespace rastrum;

namespace {

// 4:2:0 over the even part of the image; an odd last column or row has no
// chroma sample of its own and is left alone, which the status reports.
int32_t RgbTo420(const uint8_t* src, int32_t srcStep, int32_t bytesPerPixel, uint8_t* y, int32_t yStep, uint8_t* cb,
                 int32_t cbStep, uint8_t* cr, int32_t crStep, int32_t width, int32_t height) {
  // A nonzero status from the checks returns before any kernel call, so nothing is written.
  if (int32_t status = CheckImageArgs({src, y, cb, cr}, {srcStep, yStep, cbStep, crStep}, width, height, 2, 2))
    return status;
  const auto rows = YCbCr().rgbToYCbCr420Rows;
  // Each pass reads source rows 2j and 2j + 1. For height 5 that means j = 0 and 1, and row 4 of Y
  // is never written.
  for (int32_t j = 0; j < height / 2; ++j) {
    // width / 2 pixel pairs per row: width 7 gives 3 pairs, converting columns 0 to 5.
    rows(Row(src, srcStep, 2 * j), Row(src, srcStep, 2 * j + 1), bytesPerPixel, Row(y, yStep, 2 * j),
         Row(y, yStep, 2 * j + 1), Row(cb, cbStep, j), Row(cr, crStep, j), width / 2);
  }
  return OddSizeStatus(width, height);
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr420Planar(const uint8_t* src, int32_t srcStep, uint8_t* y, int32_t yStep,
                                                        uint8_t* cb, int32_t cbStep, uint8_t* cr, int32_t crStep,
                                                        int32_t width, int32_t height) {
  // 3-byte pixels. RGB32ToYCbCr420Planar differs only in its 4-byte pixel step, and the generic
  // kernel never reads the fourth byte.
  return RgbTo420(src, srcStep, 3, y, yStep, cb, cbStep, cr, crStep, width, height);
}

RASTRUM_API int32_t RASTRUM_CALL RGB32ToYCbCr420Planar(const uint8_t* src, int32_t srcStep, uint8_t* y, int32_t yStep,
                                                       uint8_t* cb, int32_t cbStep, uint8_t* cr, int32_t crStep,
                                                       int32_t width, int32_t height) {
  return RgbTo420(src, srcStep, 4, y, yStep, cb, cbStep, cr, crStep, width, height);
}

RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr444PlanarJPEG(const uint8_t* src, int32_t srcStep, uint8_t* y,
                                                            uint8_t* cb, uint8_t* cr, int32_t dstStep, int32_t width,
                                                            int32_t height) {
  // One dstStep serves all three output planes.
  if (int32_t status = CheckImageArgs({src, y, cb, cr}, {srcStep, dstStep}, width, height)) return status;
  const auto row = YCbCr().rgb888ToYCbCrJpegRow;
  // The kernel runs run.rows times over run.count pixels each, so rows may go as fewer, longer
  // runs. Each pair gives an image's step and the bytes one pixel takes in it.
  const RowRun run = CoalesceRows(width, height, {{srcStep, 3}, {dstStep, 1}});
  for (int32_t j = 0; j < run.rows; ++j)
    row(Row(src, srcStep, j), Row(y, dstStep, j), Row(cb, dstStep, j), Row(cr, dstStep, j), run.count);
  return RASTRUM_OK;
}

RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr422InterleavedJPEG(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                                                 int32_t dstStep, int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({src, dst}, {srcStep, dstStep}, width, height, 2, 1)) return status;
  const auto row = YCbCr().rgb888ToYCbCr422JpegRow;
  // Pixel pairs are the unit: 6 source bytes become 4 output bytes (Y0 Cb Y1 Cr), and an odd
  // width's last pixel is left out.
  const RowRun run = CoalesceRows(width / 2, height, {{srcStep, 6}, {dstStep, 4}});
  for (int32_t j = 0; j < run.rows; ++j) row(Row(src, srcStep, j), Row(dst, dstStep, j), run.count);
  // Passing 2 as the height means only an odd width can change the status, since 4:2:2 keeps every
  // row.
  return OddSizeStatus(width, 2);
}

RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr420SemiPlanarJPEG(const uint8_t* src, int32_t srcStep, uint8_t* dstY,
                                                                int32_t dstYStep, uint8_t* dstCbCr,
                                                                int32_t dstCbCrStep, int32_t width, int32_t height) {
  if (int32_t status =
          CheckImageArgs({src, dstY, dstCbCr}, {srcStep, dstYStep, dstCbCrStep}, width, height, 2, 2))
    return status;
  const auto rows = YCbCr().rgb888ToYCbCr420JpegRows;
  // One interleaved Cb Cr row per two Y rows, with width / 2 pairs per pass, so an odd last row or
  // column stays unwritten.
  for (int32_t j = 0; j < height / 2; ++j)
    rows(Row(src, srcStep, 2 * j), Row(src, srcStep, 2 * j + 1), Row(dstY, dstYStep, 2 * j),
         Row(dstY, dstYStep, 2 * j + 1), Row(dstCbCr, dstCbCrStep, j), width / 2);
  return OddSizeStatus(width, height);
}

RASTRUM_API int32_t RASTRUM_CALL YCbCr444PlanarToRGB888JPEG(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                            int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                            int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({y, cb, cr, dst}, {srcStep, dstStep}, width, height)) return status;
  const auto row = YCbCr().yCbCrJpegToRgb888Row;
  const RowRun run = CoalesceRows(width, height, {{srcStep, 1}, {dstStep, 3}});
  for (int32_t j = 0; j < run.rows; ++j)
    row(Row(y, srcStep, j), Row(cb, srcStep, j), Row(cr, srcStep, j), Row(dst, dstStep, j), run.count);
  // Nothing is subsampled, so every pixel is converted and there is no odd-size status.
  return RASTRUM_OK;
}

}  // extern "C"
