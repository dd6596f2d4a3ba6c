/*
 * Tests FindBulkPipes, which picks an interface setting with a bulk OUT and a bulk IN endpoint
 * from a libusb configuration descriptor, and PipeErrorFor, which maps libusb error codes to the
 * transport's error codes. Descriptors are written as raw bytes with small builders, then laid
 * into libusb's record structures by ParsedConfiguration, so each case reads like the bytes a
 * device would send.
 */
#include "platform/linux/bulk_endpoints.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_handle.h"

namespace vexa {
namespace {

// A configuration descriptor as a device sends it, laid into libusb's own
// records the way libusb lays it: interfaces grouped by number, each setting
// with the endpoints that follow it.
class ParsedConfiguration {
 public:
  // Steps through the bytes by each descriptor's own length byte; a length below 2 ends the walk,
  // since 0 would never advance it.
  explicit ParsedConfiguration(const std::vector<uint8_t>& bytes) {
    for (size_t at = 0; at + 2 <= bytes.size() && bytes[at] >= 2; at += bytes[at]) {
      const uint8_t* d = bytes.data() + at;
      if (d[1] == LIBUSB_DT_INTERFACE) {
        // A new interface number starts a new group; settings with the same number as the previous
        // one join its group, so Interface(0, 0, ...) then Interface(0, 1, ...) give one interface
        // with two settings.
        if (settings_.empty() || settings_.back().back().bInterfaceNumber != d[2]) settings_.emplace_back();
        libusb_interface_descriptor setting{};
        setting.bInterfaceNumber = d[2];
        setting.bAlternateSetting = d[3];
        setting.bNumEndpoints = d[4];
        setting.bInterfaceClass = d[5];
        settings_.back().push_back(setting);
        // Each setting gets its own endpoint list, so the endpoints that follow attach to the most
        // recent setting.
        endpoints_.emplace_back();
        interfaces_.resize(settings_.size());
      } else if (d[1] == LIBUSB_DT_ENDPOINT) {
        libusb_endpoint_descriptor endpoint{};
        endpoint.bEndpointAddress = d[2];
        endpoint.bmAttributes = d[3];
        // wMaxPacketSize is little-endian in bytes 4 and 5: 512 arrives as 0x00 then 0x02.
        endpoint.wMaxPacketSize = static_cast<uint16_t>(d[4] | d[5] << 8);
        endpoints_.back().push_back(endpoint);
      }
    }
    // Pointers only once every vector has stopped growing.
    size_t setting = 0;
    for (size_t i = 0; i < interfaces_.size(); ++i) {
      // Settings are numbered in order across all groups, so a running index pairs each setting
      // with the endpoint list created for it.
      for (libusb_interface_descriptor& s : settings_[i]) s.endpoint = endpoints_[setting++].data();
      interfaces_[i].altsetting = settings_[i].data();
      interfaces_[i].num_altsetting = static_cast<int>(settings_[i].size());
    }
    // bNumInterfaces counts groups, not settings.
    config_.bNumInterfaces = static_cast<uint8_t>(interfaces_.size());
    config_.interface = interfaces_.data();
  }
  const libusb_config_descriptor& Get() const { return config_; }

 private:
  std::deque<std::vector<libusb_interface_descriptor>> settings_;
  // One endpoint list per setting, in the order the settings appear in the bytes.
  std::deque<std::vector<libusb_endpoint_descriptor>> endpoints_;
  std::vector<libusb_interface> interfaces_;
  libusb_config_descriptor config_{};
};

// Puts a 9-byte configuration header first, counts interfaces by the settings with alternate
// number 0, and patches the total length into byte 2 and that count into byte 4; one interface
// with two endpoints gives 9 + 9 + 7 + 7 = 32.
std::vector<uint8_t> Config(std::vector<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes = {9, LIBUSB_DT_CONFIG, 0, 0, 1, 1, 0, 0x80, 50};
  uint8_t interfaces = 0;
  for (const auto& part : parts) {
    if (part[1] == LIBUSB_DT_INTERFACE && part[3] == 0) ++interfaces;
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  bytes[2] = static_cast<uint8_t>(bytes.size());
  bytes[4] = interfaces;
  return bytes;
}

// A 9-byte interface descriptor; the class defaults to 0xFF, as in the vendor cases.
std::vector<uint8_t> Interface(uint8_t number, uint8_t alt, uint8_t endpoints, uint8_t cls = 0xFF) {
  return {9, LIBUSB_DT_INTERFACE, number, alt, endpoints, cls, 0, 0, 0};
}

// A 7-byte endpoint descriptor; an address with bit 0x80 set, such as 0x81, is an IN endpoint.
std::vector<uint8_t> Endpoint(uint8_t address, uint8_t attributes, uint16_t maxPacket = 512) {
  return {7, LIBUSB_DT_ENDPOINT, address, attributes, static_cast<uint8_t>(maxPacket), static_cast<uint8_t>(maxPacket >> 8), 0};
}

// Endpoint attribute bytes for the transfer types; 0x05 carries an extra bit beside the
// isochronous type.
constexpr uint8_t kBulk = 0x02;
constexpr uint8_t kInterrupt = 0x03;
constexpr uint8_t kIsochronousAsync = 0x05;

// One table row; nullopt means no usable pair is expected.
struct Case {
  const char* name;
  std::vector<uint8_t> descriptor;
  std::optional<BulkPipes> expected;
};

// The cases show the rule: the first setting, across interfaces and alternate settings, that has
// both a bulk IN and a bulk OUT wins, with the first endpoint of each direction. BulkPipes lists
// interface, alternate setting, OUT address and IN address, as in {1, 0, 0x04, 0x85}.
TEST(BulkEndpoints, ThePipesAreTheFirstSettingWithBulkInAndOut) {
  const std::vector<Case> cases = {
      {"a vendor interface, IN listed first",
       Config({Interface(0, 0, 2), Endpoint(0x81, kBulk), Endpoint(0x02, kBulk)}),
       BulkPipes{0, 0, 0x02, 0x81}},
      {"full-speed packets of 64 bytes",
       Config({Interface(0, 0, 2), Endpoint(0x01, kBulk, 64), Endpoint(0x82, kBulk, 64)}),
       BulkPipes{0, 0, 0x01, 0x82}},
      {"behind an interface with an interrupt endpoint",
       Config({Interface(0, 0, 1, 0x03), Endpoint(0x83, kInterrupt, 8), Interface(1, 0, 2), Endpoint(0x04, kBulk),
               Endpoint(0x85, kBulk)}),
       BulkPipes{1, 0, 0x04, 0x85}},
      {"in the alternate setting of an interface whose first has none",
       Config({Interface(0, 0, 0), Interface(0, 1, 2), Endpoint(0x06, kBulk), Endpoint(0x87, kBulk)}),
       BulkPipes{0, 1, 0x06, 0x87}},
      {"the first of two OUT endpoints",
       Config({Interface(0, 0, 3), Endpoint(0x01, kBulk), Endpoint(0x03, kBulk), Endpoint(0x82, kBulk)}),
       BulkPipes{0, 0, 0x01, 0x82}},
      {"interrupt OUT does not pair with bulk IN",
       Config({Interface(0, 0, 2), Endpoint(0x81, kBulk), Endpoint(0x02, kInterrupt)}), std::nullopt},
      {"isochronous endpoints are not bulk",
       Config({Interface(0, 0, 2), Endpoint(0x81, kIsochronousAsync), Endpoint(0x02, kIsochronousAsync)}),
       std::nullopt},
      {"one direction split across two interfaces",
       Config({Interface(0, 0, 1), Endpoint(0x81, kBulk), Interface(1, 0, 1), Endpoint(0x02, kBulk)}), std::nullopt},
      {"no interfaces", Config({}), std::nullopt},
  };
  for (const Case& c : cases) {
    // The libusb records point into this object, so it must live through the call.
    const ParsedConfiguration config(c.descriptor);
    EXPECT_EQ(FindBulkPipes(config.Get()), c.expected) << c.name;
  }
}

// Several distinct libusb errors collapse into kErrorGenFailure.
TEST(BulkEndpoints, LibusbErrorsBecomeTheCodesTheTransportKnows) {
  const std::vector<std::pair<int, uint32_t>> cases = {
      {LIBUSB_SUCCESS, 0},
      {LIBUSB_ERROR_ACCESS, kErrorAccessDenied},
      {LIBUSB_ERROR_NOT_FOUND, kErrorFileNotFound},
      {LIBUSB_ERROR_NO_DEVICE, kErrorDeviceNotConnected},
      {LIBUSB_ERROR_TIMEOUT, kErrorSemTimeout},
      {LIBUSB_ERROR_BUSY, kErrorBusy},
      {LIBUSB_ERROR_PIPE, kErrorGenFailure},
      {LIBUSB_ERROR_OVERFLOW, kErrorGenFailure},
      {LIBUSB_ERROR_IO, kErrorGenFailure},
  };
  for (const auto& [libusbError, expected] : cases) EXPECT_EQ(PipeErrorFor(libusbError), expected) << libusbError;
}

}  // namespace
}  // namespace vexa
