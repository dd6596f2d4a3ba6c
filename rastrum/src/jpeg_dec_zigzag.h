// Where each coefficient in zig-zag order goes in the decoder's 8×8 block.
// The block is column-major (index = horizontal frequency × 8 + vertical
// frequency): the inverse DCT's first pass then runs along image rows on whole
// vectors and a single transpose leaves its output in row order.
#pragma once

#include <array>
#include <cstdint>

#include "jpeg_zigzag.h"

namespace rastrum {

// The transpose of each zig-zag position's row-major index.
inline constexpr auto kZigzagToBlock = [] {
  std::array<uint8_t, 64> block{};
  for (int k = 0; k < 64; ++k) block[k] = static_cast<uint8_t>(kZigzagToNatural[k] % 8 * 8 + kZigzagToNatural[k] / 8);
  return block;
}();

}  // namespace rastrum
