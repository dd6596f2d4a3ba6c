#pragma once

#include <cstdint>

namespace vexa {

// Message box styles and answers, with the values of the Windows API.
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbOkCancel = 0x1;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr uint32_t kMbIconInformation = 0x40;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;

// Modal message boxes: the user reads the text and presses a button.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // Returns the button pressed (kIdOk, ...). A null title shows Windows'
  // default title ("Error").
  virtual int ShowMessage(const char* text, const char* title, uint32_t style) = 0;
};

}  // namespace vexa
