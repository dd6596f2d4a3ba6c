/*
 * Locates a bulk IN and a bulk OUT endpoint in a libusb configuration descriptor, and maps libusb
 * error codes to the Windows error numbers the transport checks. FindBulkPipes walks interfaces
 * and their alternate settings in descriptor order and returns the first setting that PipesOf
 * accepts.
 */
#include "platform/linux/bulk_endpoints.h"

#include "platform/os_handle.h"

namespace vexa {
namespace {

bool IsBulk(const libusb_endpoint_descriptor& endpoint) {
  return (endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) == LIBUSB_TRANSFER_TYPE_BULK;
}

bool IsIn(const libusb_endpoint_descriptor& endpoint) {
  return (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
}

std::optional<BulkPipes> PipesOf(const libusb_interface_descriptor& setting) {
  BulkPipes pipes;
  pipes.interfaceNumber = setting.bInterfaceNumber;
  pipes.altSetting = setting.bAlternateSetting;
  for (int e = 0; e < setting.bNumEndpoints && setting.endpoint != nullptr; ++e) {
    const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
    if (!IsBulk(endpoint)) continue;
    // The first bulk endpoint in each direction wins, and 0 marks an empty slot: bulk endpoints
    // 0x81, 0x02 and 0x83 give IN 0x81 and OUT 0x02.
    uint8_t& slot = IsIn(endpoint) ? pipes.inEndpoint : pipes.outEndpoint;
    if (slot == 0) slot = endpoint.bEndpointAddress;
  }
  // A setting needs both directions; one with only a bulk IN endpoint is skipped.
  if (pipes.inEndpoint == 0 || pipes.outEndpoint == 0) return std::nullopt;
  return pipes;
}

}  // namespace

std::optional<BulkPipes> FindBulkPipes(const libusb_config_descriptor& config) {
  for (int i = 0; i < config.bNumInterfaces && config.interface != nullptr; ++i) {
    const libusb_interface& usbInterface = config.interface[i];
    for (int a = 0; a < usbInterface.num_altsetting && usbInterface.altsetting != nullptr; ++a) {
      if (std::optional<BulkPipes> pipes = PipesOf(usbInterface.altsetting[a])) return pipes;
    }
  }
  return std::nullopt;
}

uint32_t PipeErrorFor(int libusbError) {
  switch (libusbError) {
    case LIBUSB_SUCCESS:
      return 0;
    case LIBUSB_ERROR_ACCESS:
      return kErrorAccessDenied;
    case LIBUSB_ERROR_NOT_FOUND:
      return kErrorFileNotFound;
    case LIBUSB_ERROR_NO_DEVICE:
      return kErrorDeviceNotConnected;
    case LIBUSB_ERROR_TIMEOUT:
      return kErrorSemTimeout;
    case LIBUSB_ERROR_BUSY:
      return kErrorBusy;
    // Any other libusb error, such as an I/O error or overflow, becomes a general failure.
    default:
      return kErrorGenFailure;
  }
}

}  // namespace vexa
