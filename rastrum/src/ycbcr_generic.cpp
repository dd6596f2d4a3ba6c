// Reference RGB <-> YCbCr conversions. The coefficients are exact decimals, so
// each formula is evaluated exactly in integers scaled by the power of ten that
// clears them and rounded to nearest with ties upwards.
#include <algorithm>

#include "ycbcr_kernels.h"

namespace rastrum {
namespace {

// floor((numerator + denominator / 2) / denominator), clamped to a byte.
inline uint8_t RoundedByte(int64_t numerator, int64_t denominator) {
  numerator += denominator / 2;
  int64_t q = numerator / denominator;
  if (numerator % denominator != 0 && numerator < 0) --q;
  return static_cast<uint8_t>(std::clamp<int64_t>(q, 0, 255));
}

// JFIF, in units of 1e-5.
constexpr int64_t kJpegScale = 100000;

struct JpegSamples {
  uint8_t y, cb, cr;
};

inline JpegSamples JpegFromRgb888(const uint8_t* p) {
  const int64_t b = p[0], g = p[1], r = p[2];
  return {RoundedByte(29900 * r + 58700 * g + 11400 * b, kJpegScale),
          RoundedByte(-16874 * r - 33126 * g + 50000 * b + 128 * kJpegScale, kJpegScale),
          RoundedByte(50000 * r - 41869 * g - 8131 * b + 128 * kJpegScale, kJpegScale)};
}

void Rgb888ToYCbCrJpegRow(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t width) {
  for (int32_t x = 0; x < width; ++x, src += 3) {
    const JpegSamples s = JpegFromRgb888(src);
    y[x] = s.y;
    cb[x] = s.cb;
    cr[x] = s.cr;
  }
}

// The chroma means round as the chroma down-sampling kernels do, so these
// bytes are those of converting to 4:4:4 first and down-sampling after.
inline uint8_t MeanOf2(int a, int b) { return static_cast<uint8_t>((a + b + 1) / 2); }
inline uint8_t MeanOf4(int a, int b, int c, int d) { return static_cast<uint8_t>((a + b + c + d + 3) / 4); }

void Rgb888ToYCbCr422JpegRow(const uint8_t* src, uint8_t* dst, int32_t pairs) {
  for (int32_t i = 0; i < pairs; ++i, src += 6, dst += 4) {
    const JpegSamples s0 = JpegFromRgb888(src), s1 = JpegFromRgb888(src + 3);
    dst[0] = s0.y;
    dst[1] = MeanOf2(s0.cb, s1.cb);
    dst[2] = s1.y;
    dst[3] = MeanOf2(s0.cr, s1.cr);
  }
}

void Rgb888ToYCbCr420JpegRows(const uint8_t* src0, const uint8_t* src1, uint8_t* y0, uint8_t* y1, uint8_t* cbcr,
                              int32_t pairs) {
  for (int32_t i = 0; i < pairs; ++i, src0 += 6, src1 += 6) {
    const JpegSamples a = JpegFromRgb888(src0), b = JpegFromRgb888(src0 + 3);
    const JpegSamples c = JpegFromRgb888(src1), d = JpegFromRgb888(src1 + 3);
    y0[2 * i] = a.y;
    y0[2 * i + 1] = b.y;
    y1[2 * i] = c.y;
    y1[2 * i + 1] = d.y;
    cbcr[2 * i] = MeanOf4(a.cb, b.cb, c.cb, d.cb);
    cbcr[2 * i + 1] = MeanOf4(a.cr, b.cr, c.cr, d.cr);
  }
}

void YCbCrJpegToRgb888Row(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t width) {
  for (int32_t x = 0; x < width; ++x, dst += 3) {
    const int64_t luma = kJpegScale * y[x], u = cb[x] - 128, v = cr[x] - 128;
    dst[0] = RoundedByte(luma + 177200 * u, kJpegScale);
    dst[1] = RoundedByte(luma - 34414 * u - 71414 * v, kJpegScale);
    dst[2] = RoundedByte(luma + 140200 * v, kJpegScale);
  }
}

// BT.601 studio range, in units of 1e-3; chroma from the sums of 2x2 groups,
// so its unit is a quarter of that.
constexpr int64_t kStudioScale = 1000;

inline uint8_t StudioY(const uint8_t* p) {
  return RoundedByte(257 * p[2] + 504 * p[1] + 98 * p[0] + 16 * kStudioScale, kStudioScale);
}

void RgbToYCbCr420Rows(const uint8_t* src0, const uint8_t* src1, int32_t bytesPerPixel, uint8_t* y0, uint8_t* y1,
                       uint8_t* cb, uint8_t* cr, int32_t pairs) {
  const int32_t next = bytesPerPixel;
  for (int32_t i = 0; i < pairs; ++i, src0 += 2 * next, src1 += 2 * next) {
    y0[2 * i] = StudioY(src0);
    y0[2 * i + 1] = StudioY(src0 + next);
    y1[2 * i] = StudioY(src1);
    y1[2 * i + 1] = StudioY(src1 + next);
    int64_t sum[3];
    for (int k = 0; k < 3; ++k) sum[k] = src0[k] + src0[next + k] + src1[k] + src1[next + k];
    const int64_t b = sum[0], g = sum[1], r = sum[2];
    cb[i] = RoundedByte(-148 * r - 291 * g + 439 * b + 4 * 128 * kStudioScale, 4 * kStudioScale);
    cr[i] = RoundedByte(439 * r - 368 * g - 71 * b + 4 * 128 * kStudioScale, 4 * kStudioScale);
  }
}

}  // namespace

void UpgradeYCbCrGeneric(YCbCrKernels& table) {
  table.rgb888ToYCbCrJpegRow = Rgb888ToYCbCrJpegRow;
  table.rgb888ToYCbCr422JpegRow = Rgb888ToYCbCr422JpegRow;
  table.rgb888ToYCbCr420JpegRows = Rgb888ToYCbCr420JpegRows;
  table.yCbCrJpegToRgb888Row = YCbCrJpegToRgb888Row;
  table.rgbToYCbCr420Rows = RgbToYCbCr420Rows;
}

const YCbCrKernels& YCbCrAt(SimdLevel level) {
  static const auto tables = BuildLevelTables<YCbCrKernels>(
      {UpgradeYCbCrGeneric, nullptr, UpgradeYCbCrSsse3, UpgradeYCbCrAvx2, UpgradeYCbCrAvx512});
  return tables[static_cast<int>(level)];
}

const YCbCrKernels& YCbCr() { return YCbCrAt(SelectedLevel()); }

}  // namespace rastrum
