#include "rastrum.h"
#include "simd_level.h"

extern "C" RASTRUM_API int32_t RASTRUM_CALL ImgLibInitStatic(void) {
  // Kernel tables are built for every level on first use; choosing a level is
  // all that is left to do here, and doing it again gives the same answer.
  rastrum::SelectLevel(rastrum::DetectLevel());
  return 1;
}
