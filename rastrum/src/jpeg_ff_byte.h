// The word test both Huffman coders use to move eight bytes at once while none
// of them is 0xFF (no stuffing to add or remove, no marker). Internal linkage:
// each encoder kernel level compiles its own copy with its own instructions.
#pragma once

#include <cstdint>

namespace rastrum {
namespace {

// A byte is 0xFF exactly when its complement is zero, which the borrow of the
// subtraction shows in that byte's top bit. The borrow can also mark a 0xFE
// byte more significant than an 0xFF one, never a byte below the least
// significant 0xFF, and nothing when no byte is 0xFF.
[[gnu::always_inline]] inline uint64_t FfByteFlags(uint64_t word) {
  const uint64_t inverted = ~word;
  return (inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull;
}

[[gnu::always_inline]] inline bool HasFfByte(uint64_t word) { return FfByteFlags(word) != 0; }

}  // namespace
}  // namespace rastrum
