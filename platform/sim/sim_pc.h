#pragma once

#include <memory>

#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_display.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_library_loader.h"
#include "platform/sim/sim_message_boxes.h"
#include "platform/sim/sim_process_environment.h"
#include "platform/sim/sim_profile_files.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_text_log.h"
#include "platform/sim/sim_usb_bus.h"
#include "platform/sim/sim_usb_device.h"

namespace vexa::sim {

// A Windows PC with the package's display drivers installed; devices are
// plugged in by the test.
struct SimPc {
  SimPc();

  std::shared_ptr<SimUsbDevice> PlugDevice(SimUsbDeviceConfig config = {});

  SimClock clock;
  SimTextLog console;
  SimTextLog debugger;
  SimMessageBoxes messageBoxes;
  SimRegistry registry;
  SimDisplay display;
  SimUsbBus usb;
  SimFileSystem files;
  SimLibraryLoader libraries;
  SimProfileFiles profiles{files};
  SimProcessEnvironment environment{files};
};

}  // namespace vexa::sim
