// Row digest export: one row kernel applied row by row.
#include <cstddef>

#include "digest_kernels.h"
#include "image_checks.h"

using namespace rastrum;

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL DigestRowsC4(const uint8_t* src, int32_t srcStep, int32_t width, int32_t height,
                                              const uint32_t* key, uint64_t* digests) {
  if (int32_t status = CheckImageArgs({src, key, digests}, {srcStep}, width, height)) return status;
  const auto row = Digest().digestRow;
  for (int32_t y = 0; y < height; ++y)
    row(Row(src, srcStep, y), width, key, digests + static_cast<std::size_t>(y) * RASTRUM_ROW_DIGEST_WORDS);
  return RASTRUM_OK;
}

}  // extern "C"
