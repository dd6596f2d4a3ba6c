#pragma once

#include "platform/usb_device.h"

namespace vexa {

// The device's two USB personalities: the mini-monitor's bulk device
// ("USB\VID_1DE1&PID_5501") and the mass-storage disk.
inline constexpr UsbId kBulkUsbId{0x1DE1, 0x5501};
inline constexpr UsbId kDiskUsbId{0x1DE1, 0x1101};

}  // namespace vexa
