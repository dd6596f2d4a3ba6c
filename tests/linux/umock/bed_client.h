// A small libusb and SG_IO client the bed's own tests drive it with.
#pragma once

#include <libusb.h>
#include <scsi/sg.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "usb_descriptors.h"

namespace vexa::bed {

struct LibusbExit {
  void operator()(libusb_context* context) const { libusb_exit(context); }
};
struct LibusbClose {
  void operator()(libusb_device_handle* handle) const { libusb_close(handle); }
};
using LibusbContext = std::unique_ptr<libusb_context, LibusbExit>;
using LibusbHandle = std::unique_ptr<libusb_device_handle, LibusbClose>;

LibusbContext OpenLibusb();
// Vendor and product ids of every device libusb lists.
std::vector<UsbIds> ListedIds(libusb_context* context);
// The first device with these ids, opened; null when none is listed. `error`
// gets libusb_open's result.
LibusbHandle OpenDevice(libusb_context* context, UsbIds ids, int& error);

struct BulkEndpoints {
  uint8_t out = 0;
  uint8_t in = 0;
};
// The bulk endpoints of the active configuration's first interface.
BulkEndpoints FindBulkEndpoints(libusb_device* device);

// Bulk transfer of the whole buffer (or up to its size, reading); the libusb
// result, with the bytes moved in `transferred`.
int BulkWrite(libusb_device_handle* handle, uint8_t endpoint, const std::vector<uint8_t>& data, int& transferred,
              unsigned timeoutMs = 2000);
int BulkRead(libusb_device_handle* handle, uint8_t endpoint, std::vector<uint8_t>& data, unsigned timeoutMs = 2000);

struct SgResult {
  int ioctlResult = -1;
  int error = 0;  // errno when the ioctl failed
  sg_io_hdr_t header{};
  std::vector<uint8_t> data;
  std::array<uint8_t, 32> sense{};
};
// One SG_IO request on a disk node: a 16-byte command block, `dataIn` bytes
// read back (0: no data).
SgResult SendSg(const std::string& node, const std::array<uint8_t, 16>& cdb, unsigned dataIn, unsigned timeoutMs);

// Waits for `done` (checked every few milliseconds) up to `limit`; the bound
// keeps a broken bed from hanging the test, it measures nothing.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Takes from this process the right to override file permissions, for
// good: a program it starts, even as root, has it no more. Only system calls,
// so a child between fork and exec may call it. False when the kernel refused.
bool DropFileOverride();

// Runs `step` in a child process that keeps uid 0 but has lost the right to
// override file permissions (as an ordinary user has none); its exit code.
int RunWithoutFileOverride(const std::function<int()>& step);

}  // namespace vexa::bed
