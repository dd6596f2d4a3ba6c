// AVX-512 SwapC4ToC3: 64 pixels per step into three full 64-byte stores, and
// the rest of a row in masked 16-pixel chunks, so nothing is read or written
// beyond the row. One two-source byte permute builds each store, which takes
// VBMI; without it the AVX2 kernel stays.
#include "avx512_intrinsics.h"

#include <array>

#include "../channel_kernels.h"

namespace rastrum {
namespace {

constexpr int32_t kBlockPixels = 64;
constexpr int32_t kChunkPixels = 16;

// Destination byte j of store `out`: the source pixel's byte offset within the
// 128 bytes of source vectors `out` and `out + 1` (byteOffset), and which of the
// three picked channels it is (channel).
struct BytePick {
  std::array<int8_t, 64> byteOffset{}, channel{};
};

constexpr BytePick BytePickFor(int out) {
  BytePick pick;
  for (int j = 0; j < 64; ++j) {
    const int packed = 64 * out + j;
    pick.byteOffset[j] = static_cast<int8_t>(4 * (packed / 3) - 64 * out);
    pick.channel[j] = static_cast<int8_t>(packed % 3);
  }
  return pick;
}

__m512i Load(const void* p) { return _mm512_loadu_si512(p); }

// The mask of a load or store of the first `bytes` bytes (1 to 64).
__mmask64 LowMask(int32_t bytes) { return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1; }

// Pixels before src + 4 * pixels is 64-byte aligned, so the four loads of each
// block after them do not split cache lines (which costs more than the three
// stores splitting); at most the width.
int32_t LeadPixels(const uint8_t* src, int32_t width) {
  const auto lead = static_cast<int32_t>((0 - reinterpret_cast<uintptr_t>(src)) % 64 / 4);
  return lead < width ? lead : width;
}

// Pixels from..to in masked 16-pixel chunks; the first 48 bytes of the first
// store's index pick from one vector's 16 pixels alone.
__attribute__((target("avx512vbmi"))) void VbmiChunks(const uint8_t* src, uint8_t* dst, int32_t from, int32_t to,
                                                      __m512i index) {
  for (int32_t x = from; x < to; x += kChunkPixels) {
    const int32_t n = to - x < kChunkPixels ? to - x : kChunkPixels;
    const __m512i in = _mm512_maskz_loadu_epi8(LowMask(4 * n), src + 4 * x);
    _mm512_mask_storeu_epi8(dst + 3 * x, LowMask(3 * n), _mm512_permutexvar_epi8(index, in));
  }
}

__attribute__((target("avx512vbmi"))) void SwapC4ToC3RowVbmi(const uint8_t* src, uint8_t* dst, int32_t width,
                                                             const int32_t order[3]) {
  static constexpr BytePick kPicks[3] = {BytePickFor(0), BytePickFor(1), BytePickFor(2)};
  const __m512i orderBytes = _mm512_set1_epi32((order[0] & 0xFF) | (order[1] & 0xFF) << 8 | (order[2] & 0xFF) << 16);
  const auto index = [&](int out) {
    return _mm512_add_epi8(Load(kPicks[out].byteOffset.data()),
                           _mm512_shuffle_epi8(orderBytes, Load(kPicks[out].channel.data())));
  };
  const __m512i index0 = index(0), index1 = index(1), index2 = index(2);
  int32_t x = LeadPixels(src, width);
  VbmiChunks(src, dst, 0, x, index0);
  for (; x + kBlockPixels <= width; x += kBlockPixels) {
    const uint8_t* s = src + 4 * x;
    uint8_t* d = dst + 3 * x;
    const __m512i a = Load(s), b = Load(s + 64), c = Load(s + 128), e = Load(s + 192);
    _mm512_storeu_si512(d, _mm512_permutex2var_epi8(a, index0, b));
    _mm512_storeu_si512(d + 64, _mm512_permutex2var_epi8(b, index1, c));
    _mm512_storeu_si512(d + 128, _mm512_permutex2var_epi8(c, index2, e));
  }
  VbmiChunks(src, dst, x, width, index0);
}

}  // namespace

void UpgradeChannelAvx512(ChannelKernels& table) {
  __builtin_cpu_init();  // the table may be built before the level is detected
  if (__builtin_cpu_supports("avx512vbmi")) table.swapC4ToC3Row = SwapC4ToC3RowVbmi;
}

}  // namespace rastrum
