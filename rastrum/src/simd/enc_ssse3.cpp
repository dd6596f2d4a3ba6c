// SSSE3 encoder kernels: RGB888 to an MCU's blocks, one row per register.
#include <tmmintrin.h>

#include "../enc_kernels.h"
#include "enc_fdct.h"
#include "enc_rgb.h"

namespace rastrum {
namespace {

RASTRUM_FDCT_OPS(Ssse3Ops, __m128i, _mm, si128);

struct Ssse3RgbOps : Ssse3Ops {
  static constexpr int kLanes = 1;
  static V Zero() { return _mm_setzero_si128(); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Shuffle8(V a, V mask) { return _mm_shuffle_epi8(a, mask); }
  static V Mask(const int8_t* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
  static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V HAdd16(V a, V b) { return _mm_hadd_epi16(a, b); }
  static V LoadLanes(const uint8_t* p, std::ptrdiff_t) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void StoreLanes(int16_t* p, std::ptrdiff_t, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
};

}  // namespace

void UpgradeEncSsse3(EncKernels& table) { table.rgbToMcu = RgbLanes<Ssse3RgbOps>::Convert; }

}  // namespace rastrum
