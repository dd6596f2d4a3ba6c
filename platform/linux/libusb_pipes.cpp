/*
 * Presents the libusb devices with one vendor and product ID as Windows-style device paths and
 * pipes. A device is named by its node path, such as /dev/bus/usb/001/004. OpenDevice takes either
 * that bare path or the path plus a backslash and one of the two pipe names. Pipe opens claim the
 * device's bulk interface once and share that OpenedDevice through the weak-pointer map claimed_,
 * so the in and out pipes use one claim. Handles are counters mapped to Pipe records under lock_,
 * and a device is released and closed when its last handle closes.
 */
#include "platform/linux/libusb_pipes.h"

#include <cstdio>

#include "platform/linux/bulk_endpoints.h"
#include "platform/os_handle.h"

namespace vexa {
namespace {

std::string NodePath(libusb_device* device) {
  char path[32];
  // Bus and address are zero-padded to three digits: bus 1, address 4 gives /dev/bus/usb/001/004.
  std::snprintf(path, sizeof(path), "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                libusb_get_device_address(device));
  return path;
}

bool HasId(libusb_device* device, UsbId id) {
  libusb_device_descriptor descriptor{};
  return libusb_get_device_descriptor(device, &descriptor) == 0 && descriptor.idVendor == id.vendor &&
         descriptor.idProduct == id.product;
}

// The device list of one moment, freed with it.
class DeviceList {
 public:
  explicit DeviceList(libusb_context* context) {
    const ssize_t count = libusb_get_device_list(context, &list_);
    // A negative count is a libusb error and leaves the list empty for iteration.
    count_ = count > 0 ? count : 0;
  }
  ~DeviceList() {
    // The second argument, 1, also drops the list's reference to each device.
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
  }
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  libusb_device* const* begin() const { return list_; }
  libusb_device* const* end() const { return list_ + count_; }

 private:
  libusb_device** list_ = nullptr;
  ssize_t count_ = 0;
};

class PathList final : public DeviceInterfaceList {
 public:
  explicit PathList(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  EnumInterfaceResult EnumInterface(uint32_t memberIndex) override {
    // Every index below the path count is Found, so a member here never reports Failed.
    return memberIndex < paths_.size() ? EnumInterfaceResult::Found : EnumInterfaceResult::NoMoreItems;
  }
  bool InterfacePath(uint32_t memberIndex, std::string& path) override {
    if (memberIndex >= paths_.size()) return false;
    path = paths_[memberIndex];
    return true;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace

LibusbContext::LibusbContext() { initError_ = libusb_init(&context_); }

LibusbContext::~LibusbContext() {
  // libusb_exit runs only when libusb_init succeeded.
  if (initError_ == 0) libusb_exit(context_);
}

// An open device; with its bulk interface claimed when it serves pipes.
struct LibusbPipes::OpenedDevice {
  libusb_device_handle* handle = nullptr;
  BulkPipes pipes;
  bool claimed = false;

  ~OpenedDevice() {
    // Only a claimed interface is released, and before the handle is closed.
    if (claimed) libusb_release_interface(handle, pipes.interfaceNumber);
    libusb_close(handle);
  }
};

LibusbPipes::LibusbPipes(libusb_context* context, UsbId id, std::string inPipeName, std::string outPipeName)
    : context_(context), id_(id), inPipeName_(std::move(inPipeName)), outPipeName_(std::move(outPipeName)) {}

LibusbPipes::~LibusbPipes() = default;

std::vector<std::string> LibusbPipes::DevicePaths() {
  std::vector<std::string> paths;
  const DeviceList list(context_);
  for (libusb_device* device : list) {
    // Only devices whose descriptor has both IDs count; a descriptor that can't be read skips the
    // device.
    if (HasId(device, id_)) paths.push_back(NodePath(device));
  }
  return paths;
}

std::unique_ptr<DeviceInterfaceList> LibusbPipes::PresentInterfaces(const Guid& /*interfaceClass*/) {
  return std::make_unique<PathList>(DevicePaths());
}

std::vector<PresentUsbDevice> LibusbPipes::FindDevices() {
  std::vector<PresentUsbDevice> found;
  for (const std::string& path : DevicePaths()) {
    std::shared_ptr<OpenedDevice> device;
    // Each device is opened without a claim just to report whether it opens; the handle closes
    // when device goes out of scope.
    found.push_back({path, OpenPath(path, false, device)});
  }
  return found;
}

uint32_t LibusbPipes::OpenPath(const std::string& path, bool claim, std::shared_ptr<OpenedDevice>& device) {
  libusb_device_handle* handle = nullptr;
  {
    // Devices are listed again to find the one with a matching node path; with no match the error
    // stays LIBUSB_ERROR_NOT_FOUND.
    const DeviceList list(context_);
    int error = LIBUSB_ERROR_NOT_FOUND;
    for (libusb_device* candidate : list) {
      if (!HasId(candidate, id_) || NodePath(candidate) != path) continue;
      error = libusb_open(candidate, &handle);
      break;
    }
    if (error != 0) return PipeErrorFor(error);
  }
  // From here device owns the handle, so on any later failure the caller drops it and the
  // destructor closes the device.
  device = std::make_shared<OpenedDevice>();
  device->handle = handle;
  if (!claim) return 0;
  libusb_config_descriptor* config = nullptr;
  int error = libusb_get_active_config_descriptor(libusb_get_device(handle), &config);
  if (error != 0) return PipeErrorFor(error);
  const std::optional<BulkPipes> pipes = FindBulkPipes(*config);
  libusb_free_config_descriptor(config);
  // A configuration with no setting that has both bulk directions is reported as file not found.
  if (!pipes) return kErrorFileNotFound;
  device->pipes = *pipes;
  // A kernel driver bound to the interface gives it back while we hold it.
  libusb_set_auto_detach_kernel_driver(handle, 1);
  error = libusb_claim_interface(handle, pipes->interfaceNumber);
  if (error != 0) return PipeErrorFor(error);
  // Set only after the claim succeeds, so the destructor releases just what was claimed.
  device->claimed = true;
  if (pipes->altSetting != 0) {
    error = libusb_set_interface_alt_setting(handle, pipes->interfaceNumber, pipes->altSetting);
    if (error != 0) return PipeErrorFor(error);
  }
  return 0;
}

uint32_t LibusbPipes::OpenDevice(const char* path, OsHandle& handle) {
  const std::string text = path;
  const size_t separator = text.rfind('\\');
  const std::string node = text.substr(0, separator);
  std::lock_guard<std::mutex> guard(lock_);
  Pipe pipe;
  // With no backslash, node is the whole path and the device opens unclaimed; its Pipe keeps
  // endpoint 0, which Transfer refuses.
  if (separator == std::string::npos) {
    const uint32_t error = OpenPath(node, false, pipe.device);
    if (error != 0) return error;
  } else {
    // For /dev/bus/usb/001/004\PIPE01, node is /dev/bus/usb/001/004 and name is PIPE01; any name
    // other than the two pipe names is refused.
    const std::string name = text.substr(separator + 1);
    if (name != inPipeName_ && name != outPipeName_) return kErrorFileNotFound;
    // A live claim on the same node is reused, so opening the in pipe after the out pipe shares
    // one claimed device.
    pipe.device = claimed_[node].lock();
    if (pipe.device == nullptr) {
      const uint32_t error = OpenPath(node, true, pipe.device);
      if (error != 0) return error;
      claimed_[node] = pipe.device;
    }
    pipe.endpoint = name == inPipeName_ ? pipe.device->pipes.inEndpoint : pipe.device->pipes.outEndpoint;
  }
  handle = nextHandle_++;
  pipes_[handle] = std::move(pipe);
  return 0;
}

uint32_t LibusbPipes::Transfer(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& done, bool in) {
  done = 0;
  Pipe pipe;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = pipes_.find(handle);
    if (found == pipes_.end()) return kErrorFileNotFound;
    // The Pipe is copied under the lock and the transfer runs without it; the copied shared
    // pointer keeps the device open even if CloseHandle runs meanwhile.
    pipe = found->second;
  }
  const bool isIn = (pipe.endpoint & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN;
  // The device itself, or a pipe of the other direction, has no such transfer.
  if (pipe.endpoint == 0 || isIn != in) return kErrorGenFailure;
  int transferred = 0;
  const int error = libusb_bulk_transfer(pipe.device->handle, pipe.endpoint, data, static_cast<int>(size),
                                         &transferred, kPipeTransferLimitMilliseconds);
  // A negative count is reported as 0 bytes.
  done = transferred > 0 ? static_cast<uint32_t>(transferred) : 0;
  return PipeErrorFor(error);
}

uint32_t LibusbPipes::WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) {
  // libusb takes one buffer type for both directions; an OUT transfer only reads it.
  return Transfer(handle, const_cast<uint8_t*>(data), size, written, false);
}

uint32_t LibusbPipes::ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) {
  return Transfer(handle, data, size, read, true);
}

void LibusbPipes::CloseHandle(OsHandle handle) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = pipes_.find(handle);
  // An unknown handle does nothing.
  if (found == pipes_.end()) return;
  // Erasing the pipe may drop the last owner of its device, which then releases and closes; claims
  // left expired are pruned from claimed_ below.
  pipes_.erase(found);
  for (auto entry = claimed_.begin(); entry != claimed_.end();) {
    entry = entry->second.expired() ? claimed_.erase(entry) : std::next(entry);
  }
}

}  // namespace vexa
