#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace vexa::win32 {

// Runs a call that fills a buffer of Capacity characters and returns the
// length it wrote: 0 on failure, Capacity or more when the text does not fit
// (the buffer then holds nothing usable, or a truncated text). Only a whole
// text is taken.
template <size_t Capacity, typename Fill>
bool ReadFittingText(std::string& text, Fill fill) {
  std::array<char, Capacity> buffer{};
  const size_t length = fill(buffer.data(), static_cast<unsigned>(Capacity));
  if (length == 0 || length >= Capacity) return false;
  text.assign(buffer.data(), length);
  return true;
}

}  // namespace vexa::win32
