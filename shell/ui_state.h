#pragma once

#include <cstdint>

#include "engine/capture_state.h"

namespace vexa {

// The tray dialog's process-wide flags. Only the dialog's own thread touches
// them: workers hand their results over as messages.
struct UiState {
  int needFullStart = 1;
  int oneToOneActive = 0;
  int suppressDisplayChange = 0;
  int fullScreenRequested = 0;
  intptr_t lastStreamState = -1;
  SavedMode savedMode;  // the display mode in force before the 1:1 switch
};

}  // namespace vexa
