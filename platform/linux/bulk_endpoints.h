#pragma once

#include <libusb.h>

#include <cstdint>
#include <optional>

namespace vexa {

// Where the two bulk pipes of a device are: the interface setting that has
// them and its first bulk OUT (host to device) and bulk IN endpoint.
struct BulkPipes {
  uint8_t interfaceNumber = 0;
  uint8_t altSetting = 0;
  uint8_t outEndpoint = 0;
  uint8_t inEndpoint = 0;

  bool operator==(const BulkPipes&) const = default;
};

// The first interface setting, in descriptor order, with a bulk endpoint in
// each direction; nothing when the configuration has none.
std::optional<BulkPipes> FindBulkPipes(const libusb_config_descriptor& config);

// The Windows error code the transport understands for a libusb error.
uint32_t PipeErrorFor(int libusbError);

}  // namespace vexa
