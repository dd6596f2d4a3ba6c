/*
 * Client-side helpers for tests. They create a libusb context, list and open devices by ids, find
 * the bulk endpoints from the descriptors, move bulk data, send one raw SG_IO command to a disk
 * node, poll a condition, and run a step in a child process that lacks the file-permission
 * override capabilities. The functions share no state; each frees what it opens, except handles
 * returned to the caller.
 */
#include "bed_client.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace vexa::bed {

LibusbContext OpenLibusb() {
  libusb_context* context = nullptr;
  // A null context is returned when libusb_init fails.
  if (libusb_init(&context) != 0) return nullptr;
  return LibusbContext(context);
}

// Devices whose descriptor can't be read are skipped. A failed list, with a negative count, gives
// an empty result and frees nothing.
std::vector<UsbIds> ListedIds(libusb_context* context) {
  std::vector<UsbIds> ids;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context, &list);
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) == 0) {
      ids.push_back({descriptor.idVendor, descriptor.idProduct});
    }
  }
  if (count >= 0) libusb_free_device_list(list, 1);
  return ids;
}

LibusbHandle OpenDevice(libusb_context* context, UsbIds ids, int& error) {
  error = LIBUSB_ERROR_NOT_FOUND;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(context, &list);
  LibusbHandle handle;
  // The search ends at the first matching device whose open was tried. A failed open, for example
  // on a mode-000 node, is returned with a null handle; when nothing matches, error stays
  // LIBUSB_ERROR_NOT_FOUND.
  for (ssize_t i = 0; i < count && error == LIBUSB_ERROR_NOT_FOUND; ++i) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[i], &descriptor) != 0 || descriptor.idVendor != ids.vendor ||
        descriptor.idProduct != ids.product) {
      continue;
    }
    libusb_device_handle* opened = nullptr;
    error = libusb_open(list[i], &opened);
    handle.reset(opened);
  }
  if (count >= 0) libusb_free_device_list(list, 1);
  return handle;
}

// Only interface 0, alternate setting 0, is read, and the last bulk IN and bulk OUT endpoints
// found are kept. The descriptors of the bulk personality give in 0x81 and out 0x02, whatever
// their order.
BulkEndpoints FindBulkEndpoints(libusb_device* device) {
  BulkEndpoints endpoints;
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != 0) return endpoints;
  if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
    const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
    for (int i = 0; i < setting.bNumEndpoints; ++i) {
      const libusb_endpoint_descriptor& endpoint = setting.endpoint[i];
      if ((endpoint.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
      ((endpoint.bEndpointAddress & 0x80) != 0 ? endpoints.in : endpoints.out) = endpoint.bEndpointAddress;
    }
  }
  libusb_free_config_descriptor(config);
  return endpoints;
}

int BulkWrite(libusb_device_handle* handle, uint8_t endpoint, const std::vector<uint8_t>& data, int& transferred,
              unsigned timeoutMs) {
  // Reset first, so a call that fails before any transfer reports 0 bytes.
  transferred = 0;
  return libusb_bulk_transfer(handle, endpoint, const_cast<uint8_t*>(data.data()), static_cast<int>(data.size()),
                              &transferred, timeoutMs);
}

// data's size is the most that is read; it is then resized to what arrived, including after a
// timeout. A 512-byte buffer that receives 13 bytes ends with size 13.
int BulkRead(libusb_device_handle* handle, uint8_t endpoint, std::vector<uint8_t>& data, unsigned timeoutMs) {
  int transferred = 0;
  const int result =
      libusb_bulk_transfer(handle, endpoint, data.data(), static_cast<int>(data.size()), &transferred, timeoutMs);
  data.resize(static_cast<size_t>(transferred));
  return result;
}

// The node is opened per call. When open fails, only error is set. The command is always sent as
// 16 bytes, and data flows only from the device.
SgResult SendSg(const std::string& node, const std::array<uint8_t, 16>& cdb, unsigned dataIn, unsigned timeoutMs) {
  SgResult result;
  result.data.assign(dataIn, 0);
  const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  std::array<uint8_t, 16> command = cdb;
  sg_io_hdr_t& header = result.header;
  header.interface_id = 'S';
  header.dxfer_direction = dataIn > 0 ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  header.cmd_len = static_cast<unsigned char>(command.size());
  header.cmdp = command.data();
  header.dxfer_len = dataIn;
  header.dxferp = dataIn > 0 ? result.data.data() : nullptr;
  header.mx_sb_len = static_cast<unsigned char>(result.sense.size());
  header.sbp = result.sense.data();
  header.timeout = timeoutMs;
  result.ioctlResult = ::ioctl(fd, SG_IO, &header);
  result.error = result.ioctlResult < 0 ? errno : 0;
  // These pointed into a local array and into the result's own buffers, so they would dangle once
  // the result is returned.
  header.cmdp = nullptr;
  header.dxferp = nullptr;
  header.sbp = nullptr;
  ::close(fd);
  return result;
}

// Checks every 5 ms. A condition that is already true returns true even with a zero limit.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// data[0] covers capabilities 0 to 31, where both capabilities lie. False is returned if any drop,
// the ambient clear or capset fails.
bool DropFileOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // Out of the bounding set too: a program root starts would get them back.
    if (::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
    data[0].effective &= ~(1u << capability);
    data[0].permitted &= ~(1u << capability);
    data[0].inheritable &= ~(1u << capability);
  }
  return ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 && ::syscall(SYS_capset, &header, data) == 0;
}

int RunWithoutFileOverride(const std::function<int()>& step) {
  // A forked child drops the capabilities, so the caller keeps its own. Exit code 100 means the
  // drop failed; -1 means fork or wait failed or the child did not exit normally. The step's
  // result reaches the caller as an exit status, kept to its low 8 bits.
  const pid_t child = ::fork();
  if (child == 0) {
    if (!DropFileOverride()) ::_exit(100);
    ::_exit(step());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace vexa::bed
