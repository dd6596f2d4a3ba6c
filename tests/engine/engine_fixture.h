#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "common/app_settings.h"
#include "device/display_control.h"
#include "engine/capture_engine.h"
#include "engine/capture_state.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/sim_windows.h"

namespace vexa::test {

// Waits (really) until another thread makes `condition` true; false after 20
// seconds, so a thread that never gets there fails the test instead of hanging it.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A simulated PC with the mirror display driver, the engine over it, and a
// dialog window owned by the test's thread. Tests install the codec library
// they want before InitCapture.
class EngineTest : public testing::Test {
 protected:
  EnginePorts Ports() {
    return {pc.libraries, pc.clock, pc.console, pc.debugger, pc.files,   pc.files,
            pc.display,   windows,  pc.messageBoxes, pc.usb,   pc.usb};
  }

  // Valid settings for an 800 x 480 JPEG device; tests change them first.
  static AppSettings JpegSettings() {
    AppSettings s;
    s.screenWidth = 800;
    s.screenHeight = 480;
    s.outputNotYuv = 1;
    s.settingsValid = 1;
    return s;
  }

  // The dialog's start-up and streaming start, as the tray dialog runs them.
  bool StartStreaming() {
    engine.RememberOriginalMode(1, 0, 0, 0, 0);
    if (engine.InitCapture(window) == 0) return false;
    if (!mirror.Paint(0)) return false;
    if (engine.StartCapture() == 0) return false;
    engine.FinishCaptureStart();
    return true;
  }

  sim::SimPc pc;
  sim::SimWindows windows;
  sim::SimMirrorDriver mirror{pc.files, pc.display};
  OsHandle window = windows.OpenWindow(nullptr);
  CaptureState state;
  AppSettings settings = JpegSettings();
  DisplayControl display{{pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes}, state.displayMode, false};
  CaptureEngine engine{Ports(), state, settings, display};
};

}  // namespace vexa::test
