#pragma once

#include "platform/display_settings.h"
#include "platform/sim/sim_dialog_window.h"
#include "platform/sim/sim_display.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_windows.h"

namespace vexa::sim {

// The primary display as Windows reports it to the tray program; the mirror
// driver tracks every change, and a change of the primary display's mode
// reaches the dialog as WM_DISPLAYCHANGE from inside the call, as
// ChangeDisplaySettingsExA sends it.
class SimNotifyingDisplay final : public DisplaySettings {
 public:
  SimNotifyingDisplay(SimDisplay& display, SimMirrorDriver& mirror, SimWindows& windows, const SimDialogWindow& dialog)
      : display_(display), mirror_(mirror), windows_(windows), dialog_(dialog) {}

  bool ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) override {
    return display_.ReadSettings(deviceName, source, mode);
  }
  int32_t ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) override;
  int32_t SystemMetric(int index) override { return display_.SystemMetric(index); }

 private:
  SimDisplay& display_;
  SimMirrorDriver& mirror_;
  SimWindows& windows_;
  const SimDialogWindow& dialog_;
};

}  // namespace vexa::sim
