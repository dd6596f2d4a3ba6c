// Word access for the copy, fill and mirror exports, which move one or two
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

// One or two 4-byte pixels (a 32- or 64-bit word) with bytes 0..2 from
// firstThree and byte 3 from fourth. Written with xor, a swap's two blends
// share their (a ^ b) & mask.
template <class Word>
inline Word BlendFourthBytes(Word firstThree, Word fourth) {
  static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);
  static constexpr uint8_t kFourthBytes[8] = {0, 0, 0, 0xFF, 0, 0, 0, 0xFF};
  Word keep;
  std::memcpy(&keep, kFourthBytes, sizeof keep);
  return firstThree ^ ((firstThree ^ fourth) & keep);
}

}  // namespace rastrum
