// Float result to output sample, the way every kernel level rounds: to
// nearest even, saturated to 16 bits, shifted by 128 and clamped to a byte.
#pragma once

#include <algorithm>
#include <cstdint>

namespace rastrum {

inline uint8_t ToSample(float value) {
  // Adding and taking away 1.5 * 2^23 leaves no fraction bits, so the sum
  // rounds to an integer the way lrint does (to nearest even), without
  // lrint's library call.
  constexpr float kRound = 12582912.0f;
  const float rounded = (std::clamp(value, -32768.0f, 32767.0f) + kRound) - kRound;
  return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(rounded) + 128, 0, 255));
}

}  // namespace rastrum
