// The descriptors the emulated devices present in sysfs and on endpoint 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::bed {

struct UsbIds {
  uint16_t vendor = 0;
  uint16_t product = 0;
};

inline constexpr UsbIds kMiniMonitorIds{0x1de1, 0x5501};
inline constexpr UsbIds kMassStorageIds{0x1de1, 0x1101};
inline constexpr UsbIds kRootHubIds{0x1d6b, 0x0002};

// The bulk personality's endpoints. Deliberately not 0x01/0x81 and listed IN
// first, so a host that guesses addresses or order instead of reading the
// descriptors talks to nothing.
inline constexpr uint8_t kBulkOutEndpoint = 0x02;
inline constexpr uint8_t kBulkInEndpoint = 0x81;
inline constexpr uint16_t kBulkMaxPacket = 512;

enum class UsbFunction {
  MiniMonitor,  // one vendor-class interface with a bulk IN and a bulk OUT endpoint
  MassStorage,  // one mass-storage interface (SCSI, bulk-only transport)
  RootHub,      // the bus's hub, so the device is not the only one listed
};

// Device descriptor followed by the one configuration descriptor with its
// interface and endpoint descriptors, little-endian, as sysfs' "descriptors".
std::vector<uint8_t> DeviceDescriptors(UsbFunction function);
UsbIds FunctionIds(UsbFunction function);

inline constexpr size_t kDeviceDescriptorSize = 18;

}  // namespace vexa::bed
