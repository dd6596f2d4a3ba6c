#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/sim_program/sim_program_ports.h"
#include "engine/codec_api.h"
#include "shell/tray_ids.h"
#include "shell/vexa_program.h"

namespace vexa::test {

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
  sim::SimMirrorDriver mirror{pc.files, pc.display};
  sim::SimProgramPorts ports{pc, mirror};
  sim::SimWindows& windows = ports.windows;
  sim::SimUiLog& log = ports.log;
  sim::SimDialogWindow& dialog = ports.dialog;
  sim::SimDesktop& desktop = ports.desktop;
  sim::SimNamedMutexes& mutexes = ports.mutexes;
  std::unique_ptr<VexaProgram> program = std::make_unique<VexaProgram>(ports.Ports());
};

}  // namespace vexa::test
