// Row kernel of the row digests: NH over the row's 4-byte pixels taken as
// 32-bit words, pixel pair p of every 16 adding to lane p of eight 64-bit
// sums, once with the key and once with the key four words on. The vector
// kernels do the same wrapping integer sums, so every level gives the same
// digests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd_level.h"

namespace rastrum {

struct DigestKernels {
  // The RASTRUM_ROW_DIGEST_WORDS words of each of `height` rows of width
  // pixels, `step` bytes apart, one after another; pixels past the width up
  // to a multiple of 16 count as zeros.
  void (*digestRows)(const uint8_t* src, std::ptrdiff_t step, int32_t width, int32_t height, const uint32_t* key,
                     uint64_t* digests);
};

// Digests of a group of rows side by side, in the digestRows layout.
using DigestGroupFn = void (*)(const uint8_t* src, std::ptrdiff_t step, int32_t width, const uint32_t* key,
                               uint64_t* digests);

// digestRows by groups: `group` on each whole group of kGroup rows, `single`
// on the rows left over.
template <int kGroup>
void DigestInGroups(DigestGroupFn group, DigestGroupFn single, const uint8_t* src, std::ptrdiff_t step, int32_t width,
                    int32_t height, const uint32_t* key, uint64_t* digests) {
  int32_t y = 0;
  for (; y + kGroup <= height; y += kGroup) group(src + y * step, step, width, key, digests + 16 * std::ptrdiff_t{y});
  for (; y < height; ++y) single(src + y * step, step, width, key, digests + 16 * std::ptrdiff_t{y});
}

const DigestKernels& Digest();
const DigestKernels& DigestAt(SimdLevel level);

void UpgradeDigestGeneric(DigestKernels& table);
void UpgradeDigestAvx2(DigestKernels& table);
void UpgradeDigestAvx512(DigestKernels& table);

}  // namespace rastrum
