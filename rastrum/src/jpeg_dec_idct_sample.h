// Float result to output sample, the way every kernel level rounds: to
// nearest even, saturated to 16 bits, shifted by 128 and clamped to a byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rastrum {

inline uint8_t ToSample(float value) {
  const long rounded = std::lrint(std::clamp(value, -32768.0f, 32767.0f));
  return static_cast<uint8_t>(std::clamp(rounded + 128, 0L, 255L));
}

}  // namespace rastrum
