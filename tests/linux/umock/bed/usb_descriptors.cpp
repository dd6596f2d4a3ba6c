/*
 * Builds the descriptor bytes a USB device of each personality reports. FunctionIds picks the
 * vendor and product ids, and DeviceDescriptors lays out one device, configuration, interface and
 * endpoint descriptors in standard USB field order.
 */
#include "usb_descriptors.h"

namespace vexa::bed {
namespace {

// Little-endian, low byte first: 0x1101 is pushed as 0x01 and then 0x11.
void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

struct Endpoint {
  uint8_t address;
  uint8_t attributes;  // 2 bulk, 3 interrupt
  uint16_t maxPacket;
  uint8_t interval;
};

struct InterfaceClass {
  uint8_t klass;
  uint8_t subclass;
  uint8_t protocol;
};

}  // namespace

// The root hub case, and any value outside the enum, falls through to the hub's ids.
UsbIds FunctionIds(UsbFunction function) {
  switch (function) {
    case UsbFunction::MiniMonitor:
      return kMiniMonitorIds;
    case UsbFunction::MassStorage:
      return kMassStorageIds;
    case UsbFunction::RootHub:
      break;
  }
  return kRootHubIds;
}

std::vector<uint8_t> DeviceDescriptors(UsbFunction function) {
  const UsbIds ids = FunctionIds(function);
  const bool hub = function == UsbFunction::RootHub;
  std::vector<Endpoint> endpoints;
  InterfaceClass interfaceClass{};
  switch (function) {
    case UsbFunction::MiniMonitor:
      endpoints = {{kBulkInEndpoint, 2, kBulkMaxPacket, 0}, {kBulkOutEndpoint, 2, kBulkMaxPacket, 0}};
      interfaceClass = {0xFF, 0x00, 0x00};
      break;
    case UsbFunction::MassStorage:
      endpoints = {{0x81, 2, kBulkMaxPacket, 0}, {0x02, 2, kBulkMaxPacket, 0}};
      interfaceClass = {0x08, 0x06, 0x50};
      break;
    case UsbFunction::RootHub:
      endpoints = {{0x81, 3, 4, 12}};
      interfaceClass = {0x09, 0x00, 0x00};
      break;
  }

  std::vector<uint8_t> out;
  // Device.
  out.insert(out.end(), {18, 1});
  Put16(out, 0x0200);
  // A hub reports class 9 with protocol 1 in its device descriptor; the other devices leave the
  // class to their interface.
  out.insert(out.end(), {static_cast<uint8_t>(hub ? 9 : 0), 0, static_cast<uint8_t>(hub ? 1 : 0), 64});
  Put16(out, ids.vendor);
  Put16(out, ids.product);
  Put16(out, 0x0100);
  out.insert(out.end(), {0, 0, 0, 1});
  // Configuration, with its total length.
  const uint16_t total = static_cast<uint16_t>(9 + 9 + 7 * endpoints.size());
  out.insert(out.end(), {9, 2});
  Put16(out, total);
  // The hub's configuration is marked self-powered with remote wakeup (0xE0), the devices as
  // bus-powered (0x80); the last byte is the power draw in 2 mA units.
  out.insert(out.end(), {1, 1, 0, static_cast<uint8_t>(hub ? 0xE0 : 0x80), 50});
  // Interface.
  out.insert(out.end(), {9, 4, 0, 0, static_cast<uint8_t>(endpoints.size()), interfaceClass.klass,
                         interfaceClass.subclass, interfaceClass.protocol, 0});
  for (const Endpoint& endpoint : endpoints) {
    out.insert(out.end(), {7, 5, endpoint.address, endpoint.attributes});
    Put16(out, endpoint.maxPacket);
    out.push_back(endpoint.interval);
  }
  return out;
}

}  // namespace vexa::bed
