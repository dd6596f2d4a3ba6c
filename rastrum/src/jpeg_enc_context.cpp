// JpegEncInit and JpegEncRelease.
#include <algorithm>
#include <new>

#include "jpeg_enc_context.h"
#include "jpeg_enc_tables.h"
#include "rastrum.h"

using namespace rastrum;

namespace {

// SOF0 holds each dimension in 16 bits.
constexpr int32_t kMaxDimension = 65535;

// The four code tables match the DHT segments WriteJpegEncHeader emits from the same definitions:
// DC and AC, luma and chroma.
void BuildCodeTables(JpegEncContext& context) {
  BuildHuffmanCodes(kDcLumaK3, context.dcLuma);
  BuildHuffmanCodes(kDcChromaK4, context.dcChroma);
  BuildHuffmanCodes(kAcLumaK5, context.acLuma);
  BuildHuffmanCodes(kAcChromaK6, context.acChroma);
}

}  // namespace

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL JpegEncInit(JpegEncContext** handle, int32_t width, int32_t height, int32_t format,
                                             int32_t quality) {
  // Only format 1 is accepted, matching the header's fixed 2×2 luma layout.
  if (format != 1 || handle == nullptr) return RASTRUM_CODEC_FAILED;
  if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension) return RASTRUM_CODEC_FAILED;
  auto* context = new (std::nothrow) JpegEncContext{};
  if (context == nullptr) return RASTRUM_CODEC_FAILED;
  context->format = 1;
  context->width = width;
  context->height = height;
  // 16×16 MCUs: width 33 gives 48 / 16 = 3 columns.
  context->mcuColumns = (width + 15) / 16;
  context->mcuRows = (height + 15) / 16;
  BuildCodeTables(*context);
  // Quality is clamped so that BuildQuantTables' 5000 / quality never divides by zero: 0 becomes
  // 1.
  BuildQuantTables(*context, std::clamp(quality, 1, 100));
  context->headerLength = WriteJpegEncHeader(*context);
  *handle = context;
  return RASTRUM_CODEC_OK;
}

RASTRUM_API int32_t RASTRUM_CALL JpegEncRelease(JpegEncContext* context) {
  // Deleting null is allowed, so releasing a null handle also returns OK.
  delete context;
  return RASTRUM_CODEC_OK;
}

}  // extern "C"
