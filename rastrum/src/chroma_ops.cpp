// Chroma down-sampling and YCbCr layout exports: argument checks, the Y plane
// copy where one is needed, then the chroma row kernels.
#include <utility>

#include "chroma_kernels.h"
#include "image_checks.h"
#include "rect_copy.h"

using namespace rastrum;

namespace {

// A read-only plane given as its first byte and the byte distance from one row start to the next;
// rows are reached through Row(data, step, r).
struct Plane {
  const uint8_t* data;
  int32_t step;
};

struct MutablePlane {
  uint8_t* data;
  int32_t step;
};

// All six planes go through CheckImageArgs with a minimum width of 2, since each chroma output
// sample reads two source columns; minHeight is 2 for 4:2:0 and 1 for 4:2:2.
int32_t Check444Args(Plane srcY, Plane srcCb, Plane srcCr, MutablePlane dstY, MutablePlane dstCb, MutablePlane dstCr,
                     int32_t width, int32_t height, int32_t minHeight) {
  return CheckImageArgs({srcY.data, srcCb.data, srcCr.data, dstY.data, dstCb.data, dstCr.data},
                        {srcY.step, srcCb.step, srcCr.step, dstY.step, dstCb.step, dstCr.step}, width, height, 2,
                        minHeight);
}

// Chroma to half width, and to half height too for 4:2:0. Every sample the
// half-size planes define is written, so an odd size is no loss here and
// reports success.
int32_t DownSample(Plane srcY, Plane srcCb, Plane srcCr, MutablePlane dstY, MutablePlane dstCb, MutablePlane dstCr,
                   int32_t width, int32_t height, bool halfHeight) {
  if (int32_t status = Check444Args(srcY, srcCb, srcCr, dstY, dstCb, dstCr, width, height, halfHeight ? 2 : 1))
    return status;
  // Y keeps its full size, odd last row and column included.
  CopyRect(srcY.data, srcY.step, dstY.data, dstY.step, width, height);
  const ChromaKernels& kernels = Chroma();
  const std::pair<Plane, MutablePlane> planes[2] = {{srcCb, dstCb}, {srcCr, dstCr}};
  // For width 5 and height 3, each chroma plane gets one row of two samples from source rows 0 and
  // 1, columns 0 to 3; source row 2 and column 4 are not read.
  if (halfHeight) {
    // Both planes' rows in one pass keeps the four read and two write streams
    // moving together.
    for (int32_t j = 0; j < height / 2; ++j)
      for (const auto& [src, dst] : planes)
        kernels.down2x2Row(Row(src.data, src.step, 2 * j), Row(src.data, src.step, 2 * j + 1),
                           Row(dst.data, dst.step, j), width / 2);
    return RASTRUM_OK;
  }
  for (const auto& [src, dst] : planes) {
    // Source rows carry two bytes per output sample and destination rows one, so width 8 and
    // height 4 with steps 8 and 4 become one call of 16 samples. With width 7 and step 7, count 3
    // times 2 is 6, not 7, so each row keeps its own call.
    const RowRun run = CoalesceRows(width / 2, height, {{src.step, 2}, {dst.step, 1}});
    for (int32_t j = 0; j < run.rows; ++j)
      kernels.down2x1Row(Row(src.data, src.step, j), Row(dst.data, dst.step, j), run.count);
  }
  return RASTRUM_OK;
}

}  // namespace

extern "C" {

// Both chroma planes are halved in width and height: the destination chroma planes receive height
// / 2 rows of width / 2 samples. A height of 1 is refused with -6.
RASTRUM_API int32_t RASTRUM_CALL YCbCr444PlanarTo420Planar(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcCb,
                                                           int32_t srcCbStep, const uint8_t* srcCr, int32_t srcCrStep,
                                                           uint8_t* dstY, int32_t dstYStep, uint8_t* dstCb,
                                                           int32_t dstCbStep, uint8_t* dstCr, int32_t dstCrStep,
                                                           int32_t width, int32_t height) {
  return DownSample({srcY, srcYStep}, {srcCb, srcCbStep}, {srcCr, srcCrStep}, {dstY, dstYStep}, {dstCb, dstCbStep},
                    {dstCr, dstCrStep}, width, height, true);
}

// Only the width is halved here: the destination chroma planes receive height rows of width / 2
// samples, and a height of 1 is accepted.
RASTRUM_API int32_t RASTRUM_CALL YCbCr444PlanarTo422Planar(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcCb,
                                                           int32_t srcCbStep, const uint8_t* srcCr, int32_t srcCrStep,
                                                           uint8_t* dstY, int32_t dstYStep, uint8_t* dstCb,
                                                           int32_t dstCbStep, uint8_t* dstCr, int32_t dstCrStep,
                                                           int32_t width, int32_t height) {
  return DownSample({srcY, srcYStep}, {srcCb, srcCbStep}, {srcCr, srcCrStep}, {dstY, dstYStep}, {dstCb, dstCbStep},
                    {dstCr, dstCrStep}, width, height, false);
}

// The layout conversions below work on pixel pairs (and 2x2 groups for 4:2:0):
// an odd last column or row is left unconverted and reported with 35.

RASTRUM_API int32_t RASTRUM_CALL YCbCr420PlanarToSemiPlanar(const uint8_t* srcY, int32_t srcYStep, const uint8_t* srcCb,
                                                            int32_t srcCbStep, const uint8_t* srcCr, int32_t srcCrStep,
                                                            uint8_t* dstY, int32_t dstYStep, uint8_t* dstCbCr,
                                                            int32_t dstCbCrStep, int32_t width, int32_t height) {
  if (int32_t status = CheckImageArgs({srcY, srcCb, srcCr, dstY, dstCbCr},
                                      {srcYStep, srcCbStep, srcCrStep, dstYStep, dstCbCrStep}, width, height, 2, 2))
    return status;
  // Y is copied at the even size only, so an odd last column or row of dstY is not written,
  // matching chroma that covers only whole 2x2 groups.
  CopyRect(srcY, srcYStep, dstY, dstYStep, width & ~1, height & ~1);
  const auto merge = Chroma().mergePairsRow;
  // Cb and Cr give one byte per chroma sample and the merged plane gives two, so width 6 and
  // height 4 with steps 3, 3 and 6 become a single call of 6 pairs.
  const RowRun run = CoalesceRows(width / 2, height / 2, {{srcCbStep, 1}, {srcCrStep, 1}, {dstCbCrStep, 2}});
  for (int32_t j = 0; j < run.rows; ++j)
    merge(Row(srcCb, srcCbStep, j), Row(srcCr, srcCrStep, j), Row(dstCbCr, dstCbCrStep, j), run.count);
  // Width 5 with height 4 returns 35; both sizes even returns 0.
  return OddSizeStatus(width, height);
}

RASTRUM_API int32_t RASTRUM_CALL YCbCr420SemiPlanarToPlanar(const uint8_t* srcY, int32_t srcYStep,
                                                            const uint8_t* srcCbCr, int32_t srcCbCrStep, uint8_t* dstY,
                                                            int32_t dstYStep, uint8_t* dstCb, int32_t dstCbStep,
                                                            uint8_t* dstCr, int32_t dstCrStep, int32_t width,
                                                            int32_t height) {
  if (int32_t status = CheckImageArgs({srcY, srcCbCr, dstY, dstCb, dstCr},
                                      {srcYStep, srcCbCrStep, dstYStep, dstCbStep, dstCrStep}, width, height, 2, 2))
    return status;
  CopyRect(srcY, srcYStep, dstY, dstYStep, width & ~1, height & ~1);
  const auto split = Chroma().splitPairsRow;
  // The unit sizes are the reverse of the merge: two source bytes per sample pair, and one byte in
  // each destination plane.
  const RowRun run = CoalesceRows(width / 2, height / 2, {{srcCbCrStep, 2}, {dstCbStep, 1}, {dstCrStep, 1}});
  for (int32_t j = 0; j < run.rows; ++j)
    split(Row(srcCbCr, srcCbCrStep, j), Row(dstCb, dstCbStep, j), Row(dstCr, dstCrStep, j), run.count);
  return OddSizeStatus(width, height);
}

RASTRUM_API int32_t RASTRUM_CALL YCbCr422PlanarToInterleaved(const uint8_t* srcY, int32_t srcYStep,
                                                             const uint8_t* srcCb, int32_t srcCbStep,
                                                             const uint8_t* srcCr, int32_t srcCrStep, uint8_t* dst,
                                                             int32_t dstStep, int32_t width, int32_t height) {
  if (int32_t status =
          CheckImageArgs({srcY, srcCb, srcCr, dst}, {srcYStep, srcCbStep, srcCrStep, dstStep}, width, height, 2, 1))
    return status;
  const auto pack = Chroma().packYCbYCrRow;
  // Each pixel pair has two Y bytes, one Cb byte, one Cr byte and four packed bytes; Y travels
  // through the kernel, so no separate Y copy is made.
  const RowRun run = CoalesceRows(width / 2, height, {{srcYStep, 2}, {srcCbStep, 1}, {srcCrStep, 1}, {dstStep, 4}});
  for (int32_t j = 0; j < run.rows; ++j)
    pack(Row(srcY, srcYStep, j), Row(srcCb, srcCbStep, j), Row(srcCr, srcCrStep, j), Row(dst, dstStep, j), run.count);
  // The height is passed as 2 because 4:2:2 keeps every row, so only an odd width yields 35; width
  // 4 with height 3 returns 0.
  return OddSizeStatus(width, 2);
}

RASTRUM_API int32_t RASTRUM_CALL YCbCr422InterleavedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* dstY,
                                                             int32_t dstYStep, uint8_t* dstCb, int32_t dstCbStep,
                                                             uint8_t* dstCr, int32_t dstCrStep, int32_t width,
                                                             int32_t height) {
  if (int32_t status =
          CheckImageArgs({src, dstY, dstCb, dstCr}, {srcStep, dstYStep, dstCbStep, dstCrStep}, width, height, 2, 1))
    return status;
  const auto unpack = Chroma().unpackYCbYCrRow;
  const RowRun run = CoalesceRows(width / 2, height, {{srcStep, 4}, {dstYStep, 2}, {dstCbStep, 1}, {dstCrStep, 1}});
  for (int32_t j = 0; j < run.rows; ++j)
    unpack(Row(src, srcStep, j), Row(dstY, dstYStep, j), Row(dstCb, dstCbStep, j), Row(dstCr, dstCrStep, j), run.count);
  // As with packing, an odd height loses nothing, and only an odd width reports 35.
  return OddSizeStatus(width, 2);
}

}  // extern "C"
