/*
 * Passes a mode change on to the display, then repaints the mirror with 0 and, only for a null
 * device name, sends kWmDisplayChange to the dialog if its window exists.
 */
#include "platform/sim/sim_notifying_display.h"

namespace vexa::sim {

int32_t SimNotifyingDisplay::ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) {
  const int32_t result = display_.ChangeSettings(deviceName, mode, flags);
  mirror_.Paint(0);
  if (deviceName == nullptr && dialog_.Window() != kInvalidHandle) {
    windows_.Send(dialog_.Window(), kWmDisplayChange, 32, 0);
  }
  return result;
}

}  // namespace vexa::sim
