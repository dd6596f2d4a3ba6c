#pragma once

#include <memory>
#include <string>

#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_display.h"
#include "platform/sim/sim_drives.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_library_loader.h"
#include "platform/sim/sim_message_boxes.h"
#include "platform/sim/sim_process_environment.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_profile_files.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_text_log.h"
#include "platform/sim/sim_usb_bus.h"
#include "platform/sim/sim_usb_device.h"

namespace vexa::sim {

inline constexpr char kSimBulkDriverKey[] =
    "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501\\00000000000000000000000000000000";

// A Windows PC with the package installed: the bulk driver, the display
// drivers, devcon, the package's files in the working folder, a card reader
// on A:, the system disk on C: and a CD drive on D:. Devices are plugged in
// by the test; their disk appears on its letter while in mass storage.
struct SimPc {
  explicit SimPc(SimBitness bitness = SimBitness::Windows32);

  std::shared_ptr<SimUsbDevice> PlugDevice(SimUsbDeviceConfig config = {});
  // What the program still holds open: " pipe handles", " file handles",
  // " mapped views", each with a leading space; empty when nothing is.
  std::string OpenResources() const;

  SimClock clock;
  SimTextLog console;
  SimTextLog debugger;
  SimMessageBoxes messageBoxes;
  SimRebootPrompt rebootPrompt;
  SimRegistry registry;
  SimDisplay display;
  SimUsbBus usb;
  SimFileSystem files;
  SimLibraryLoader libraries;
  SimSystemProbes system;
  SimDrives drives;
  SimProcesses processes;
  SimShutdown shutdown;
  SimConsoleRedirect consoleRedirect;
  SimProfileFiles profiles{files};
  SimProcessEnvironment environment{files};
};

}  // namespace vexa::sim
