// 8-byte word access for the copy, fill and mirror exports, which move two
// 4-byte pixels per operation and keep their fourth bytes. The mask is built
// from bytes, so no byte order is assumed.
#pragma once

#include <cstdint>
#include <cstring>

namespace rastrum {

inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreWord(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }

// The fourth bytes of two 4-byte pixels.
inline uint64_t FourthBytesMask() {
  static constexpr uint8_t kBytes[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
  return LoadWord(kBytes);
}

}  // namespace rastrum
