#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/codec_api.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialog_window.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/sim_windows.h"
#include "shell/tray_ids.h"
#include "shell/vexa_program.h"

namespace vexa::test {

// The primary display as Windows reports it; the mirror driver tracks every
// change, and a change of the primary display's mode reaches the dialog as
// WM_DISPLAYCHANGE from inside the call, as ChangeDisplaySettingsExA sends it.
class NotifyingDisplay final : public DisplaySettings {
 public:
  NotifyingDisplay(sim::SimDisplay& display, sim::SimMirrorDriver& mirror, sim::SimWindows& windows,
                   const sim::SimDialogWindow& dialog)
      : display_(display), mirror_(mirror), windows_(windows), dialog_(dialog) {}

  bool ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) override {
    return display_.ReadSettings(deviceName, source, mode);
  }
  int32_t ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) override {
    const int32_t result = display_.ChangeSettings(deviceName, mode, flags);
    mirror_.Paint(0);
    if (deviceName == nullptr && dialog_.Window() != kInvalidHandle) {
      windows_.Send(dialog_.Window(), kWmDisplayChange, 32, 0);
    }
    return result;
  }
  int32_t SystemMetric(int index) override { return display_.SystemMetric(index); }

 private:
  sim::SimDisplay& display_;
  sim::SimMirrorDriver& mirror_;
  sim::SimWindows& windows_;
  const sim::SimDialogWindow& dialog_;
};

// A simulated PC in virtual time with the package installed, the codec
// library, a mirror display painting a desktop of 1024 x 768, and the tray
// program over it; tests plug the device in, script the dialog and run.
struct ProgramRig {
  ProgramRig() {
    pc.clock.UseVirtualTime();
    pc.libraries.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
    DevMode& primary = pc.display.PrimaryMode();
    primary.pelsWidth = 1024;
    primary.pelsHeight = 768;
    primary.bitsPerPel = 32;
    primary.displayFrequency = 60;
    primary.positionX = 0;
    mirror.SetDesktop(std::vector<uint8_t>(64 * 48 * 3, 0x80), 64, 48);
    mirror.Paint(0);
  }

  ProgramPorts Ports() {
    return {pc.profiles,
            pc.environment,
            mutexes,
            {pc.system, pc.processes, pc.processes, pc.files, pc.messageBoxes, pc.console, pc.debugger},
            {pc.libraries, pc.clock, pc.console, pc.debugger, pc.files, pc.files, displaySettings, windows,
             pc.messageBoxes, pc.usb, pc.usb},
            pc.display,
            pc.drives,
            pc.registry,
            pc.registry,
            pc.consoleRedirect,
            pc.shutdown,
            dialog,
            dialog,
            desktop,
            desktop,
            desktop,
            desktop};
  }

  // The device as a 320 x 240 disk on E: whose bulk device follows its switch command at once.
  std::shared_ptr<sim::SimUsbDevice> PlugDisk() {
    sim::SimUsbDeviceConfig config;
    config.width = 320;
    config.height = 240;
    config.startInMiniMonitor = false;
    config.bulkAppearsAfterMs = 0;
    return device = pc.PlugDevice(config);
  }
  std::shared_ptr<sim::SimUsbDevice> PlugMiniMonitor() {
    sim::SimUsbDeviceConfig config;
    config.width = 320;
    config.height = 240;
    return device = pc.PlugDevice(config);
  }

  int RunProgram(const char* commandLine = "") { return program->Run(commandLine); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : pc.messageBoxes.Shown()) texts.push_back(shown.text);
    return texts;
  }
  // Mode changes of the primary display only (the mirror display's are the engine's).
  std::vector<DevMode> PrimaryRequests() const {
    std::vector<DevMode> requests;
    for (const auto& change : pc.display.Changes()) {
      if (change.deviceName.empty()) requests.push_back(change.mode);
    }
    return requests;
  }
  std::vector<uint8_t> DeviceCommands() const { return device ? device->Commands() : std::vector<uint8_t>{}; }
  bool Ended() const { return dialog.EndCount() > 0; }
  // DirectDraw's and Direct3D's switches: 1 while the program runs without acceleration.
  std::vector<std::optional<uint32_t>> Emulation() const {
    return {pc.registry.Dword("SOFTWARE\\Microsoft\\Direct3D\\Drivers", "SoftwareOnly"),
            pc.registry.Dword("SOFTWARE\\Microsoft\\DirectDraw", "EmulationOnly")};
  }
  // Handled a whole exit: one end of the process with code 0 after the tray icon went.
  void ExpectOneExit() const {
    EXPECT_EQ(dialog.EndCount(), 1);
    EXPECT_EQ(dialog.ExitCode(), 0);
    EXPECT_FALSE(desktop.TrayIcon().has_value());
    EXPECT_EQ(desktop.LiveIcons(), 0u);
    EXPECT_EQ(program->Strings().Text(LanguageText::kExit), nullptr);
  }

  sim::SimPc pc;
  std::shared_ptr<sim::SimUsbDevice> device;
  sim::SimWindows windows;
  sim::SimUiLog log;
  sim::SimDialogWindow dialog{windows, log};
  sim::SimDesktop desktop{dialog, log};
  sim::SimNamedMutexes mutexes;
  sim::SimMirrorDriver mirror{pc.files, pc.display};
  NotifyingDisplay displaySettings{pc.display, mirror, windows, dialog};
  std::unique_ptr<VexaProgram> program = std::make_unique<VexaProgram>(Ports());
};

}  // namespace vexa::test
