#pragma once

#include <cstdint>

namespace vexa {

// The display mode in force before the 1:1 switch.
struct SavedMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frequency = 0;
  int32_t bitsPerPel = 0;

  bool Empty() const { return width == 0 && height == 0 && frequency == 0 && bitsPerPel == 0; }
};

// The tray dialog's process-wide flags. Only the dialog's own thread touches
// them: workers hand their results over as messages.
struct UiState {
  int needFullStart = 1;
  int oneToOneActive = 0;
  int suppressDisplayChange = 0;
  int fullScreenRequested = 0;
  intptr_t lastStreamState = -1;
  SavedMode savedMode;
};

}  // namespace vexa
