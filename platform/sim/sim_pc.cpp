#include "platform/sim/sim_pc.h"

namespace vexa::sim {

SimPc::SimPc() {
  display.AddDevice(MirrorDisplayDevice());
  display.AddDevice(VirtualDisplayDevice());
  // What the display drivers' INF files leave in the hardware profile.
  const char* services = "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Services\\";
  for (const char* service : {"auxdispproduct\\DEVICE0", "auxdispproductmirr\\DEVICE0"}) {
    registry.CreateLocalMachineKey((std::string(services) + service).c_str());
  }
}

std::shared_ptr<SimUsbDevice> SimPc::PlugDevice(SimUsbDeviceConfig config) {
  auto device = std::make_shared<SimUsbDevice>(std::move(config));
  usb.Attach(device);
  return device;
}

}  // namespace vexa::sim
