#pragma once

#include <cstdint>

namespace vexa {

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// The mouse cursor.
class Cursor {
 public:
  virtual ~Cursor() = default;
  // GetCursorPos.
  virtual ScreenPoint Position() = 0;
  // The hourglass while the thread is busy, and back.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};

}  // namespace vexa
