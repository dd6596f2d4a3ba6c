// Row digest export: the argument checks, then the level's kernel.
#include "digest_kernels.h"
#include "image_checks.h"

using namespace rastrum;

extern "C" {

RASTRUM_API int32_t RASTRUM_CALL DigestRowsC4(const uint8_t* src, int32_t srcStep, int32_t width, int32_t height,
                                              const uint32_t* key, uint64_t* digests) {
  if (int32_t status = CheckImageArgs({src, key, digests}, {srcStep}, width, height)) return status;
  Digest().digestRows(src, srcStep, width, height, key, digests);
  return RASTRUM_OK;
}

}  // extern "C"
