#pragma once

#include <string>

#include "platform/sim/sim_display.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_usb_bus.h"

namespace vexa::sim {

// What the device console tool acts on.
struct SimDevconParts {
  SimUsbBus& usb;
  SimRegistry& registry;
  SimDisplay& display;
  SimFileSystem& files;
  const SimSystemProbes& system;
};

// The device console tool started as toolName ("devcon_i386.exe",
// "devcon_amd64.exe"). It knows the device's bulk personality
// ("USB\VID_1DE1&PID_5501") and the package's two display devices
// ("Farrowtech_auxdispproductmirr", "Farrowtech_auxdispproduct"):
//   find <id>            lists the present ones; exit 0
//   update <inf> <id>    installs the bulk driver for the present device
//                        (its Enum key with the "DeviceDesc"); exit 0, else 2
//   install <inf> <id>   creates the display device; exit 0, else 2
//   remove [-r] <id>     removes the display device; exit 0
// A tool of the other bitness than Windows fails every change (exit 2); an
// INF missing from the working folder fails update and install.
SimProgram SimDevcon(const SimDevconParts& parts, const std::string& toolName, bool tool64);

}  // namespace vexa::sim
