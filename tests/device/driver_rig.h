/*
 * Builds the tray program's driver check on top of DeviceRig's simulated PC and adds helpers that
 * read the simulated registry, files and drive requests back for assertions; the members are built
 * in declaration order, so debug and displayMode exist before display, batch and check, which take
 * them.
 */
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "device/driver_check.h"
#include "tests/device/device_fixture.h"

namespace vexa {

inline constexpr char kUsbKey[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501";

// The driver check of the tray program over a simulated PC.
struct DriverRig : DeviceRig {
  // Defaults to a 32-bit Windows simulation with debug logging off.
  explicit DriverRig(sim::SimBitness bitness = sim::SimBitness::Windows32, bool debugLog = false)
      : DeviceRig(bitness), debug(debugLog) {}

  // Copies the simulated file's bytes into a string one for one, with no text decoding.
  std::string FileText(const char* name) const {
    const std::vector<uint8_t> bytes = pc.files.Contents(name);
    return std::string(bytes.begin(), bytes.end());
  }
  bool MarkerPresent() const { return pc.registry.KeyExists(sim::kSimBulkDriverKey); }
  // Deletes kUsbKey, which is not the key that MarkerPresent checks.
  void RemoveMarker() { pc.registry.DeleteKey(kUsbKey); }
  // Scans every recorded drive request and is true as soon as one has 0xFF as its first command
  // byte.
  bool Switched() const {
    for (const auto& request : pc.drives.Requests()) {
      if (request.request.cdb[0] == 0xFF) return true;
    }
    return false;
  }

  DriverCheckPorts CheckPorts() {
    // The simulated registry fills both of the first two ports.
    return {pc.registry, pc.registry, pc.consoleRedirect, pc.console, pc.debugger, pc.messageBoxes,
            pc.rebootPrompt, pc.shutdown, pc.clock};
  }

  bool debug;
  std::atomic<int32_t> displayMode{0};
  DisplayControl display{{pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes},
                         displayMode,
                         probes.IsWindows64()};
  DriverBatch batch{{pc.files, pc.files, pc.system, pc.messageBoxes}, probes, debug};
  // Takes batch and display by reference, so it must stay declared after them.
  DriverCheck check{CheckPorts(), SwitchPorts(), probes, batch, display, deviceMode, debug};
};

}  // namespace vexa
