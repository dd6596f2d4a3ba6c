#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_command.h"
#include "device/device_switch.h"
#include "device/platform_probes.h"
#include "platform/sim/sim_pc.h"

namespace vexa {

inline constexpr char kTestTitle[] = "VexaDisplay";

// The outgoing pipe of the first present device, as the engine lends it.
class SimCommandPipes final : public DeviceCommandPipes {
 public:
  explicit SimCommandPipes(sim::SimPc& pc) : pc_(pc) {}

  OsHandle OpenForCommand() override {
    ++opened;
    for (const auto& device : pc_.usb.Devices()) {
      OsHandle pipe = kInvalidHandle;
      if (pc_.usb.OpenDevice((device->Config().interfacePath + "\\PIPE01").c_str(), pipe) == 0) return pipe;
    }
    return kInvalidHandle;
  }
  void CloseAfterCommand(OsHandle outPipe) override {
    ++closed;
    pc_.usb.CloseHandle(outPipe);
  }

  int opened = 0;
  int closed = 0;

 private:
  sim::SimPc& pc_;
};

// A simulated PC in virtual time with the tray program's probes and a
// switch object over it.
struct DeviceRig {
  explicit DeviceRig(sim::SimBitness bitness = sim::SimBitness::Windows32) : pc(bitness) {
    pc.clock.UseVirtualTime();
  }

  ProbePorts Probes() {
    return {pc.system, pc.processes, pc.processes, pc.files, pc.messageBoxes, pc.console, pc.debugger};
  }
  DeviceSwitchPorts SwitchPorts() { return {pc.drives, pc.usb, pipes, pc.clock, pc.console, pc.messageBoxes}; }
  CDeviceSwitch Switch(bool debugLog = false) { return CDeviceSwitch(SwitchPorts(), probes, deviceMode, debugLog); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& shown : pc.messageBoxes.Shown()) texts.push_back(shown.text);
    return texts;
  }
  // A device in mass storage on the given letter.
  std::shared_ptr<sim::SimUsbDevice> PlugDisk(char letter = 'E', std::optional<uint32_t> bulkAfterMs = 1500) {
    sim::SimUsbDeviceConfig config;
    config.startInMiniMonitor = false;
    config.diskLetter = letter;
    config.bulkAppearsAfterMs = bulkAfterMs;
    return pc.PlugDevice(config);
  }

  sim::SimPc pc;
  SimCommandPipes pipes{pc};
  PlatformProbes probes{Probes(), ProgramVariant{kTestTitle, true}};
  DeviceMode deviceMode{0};
};

class DeviceTest : public testing::Test, public DeviceRig {};

}  // namespace vexa
