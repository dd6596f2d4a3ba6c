/*
 * Maps the simulated devices onto the interface enumeration and file handles the program uses.
 * PresentInterfaces snapshots the paths of devices presenting the bulk interface. OpenDevice
 * matches a path to a device's interface or one of its two pipes, ignoring case, and stores the
 * handle with the device's current epoch. WriteFile and ReadFile look the handle up and pass the
 * transfer and that epoch to the device, so a pipe opened before an unplug or personality change
 * fails there. The fault sets and limits shape each step.
 */
#include "platform/sim/sim_usb_bus.h"

#include <string>

#include "platform/sim/windows_names.h"

namespace vexa::sim {
namespace {

constexpr uint32_t kErrorInvalidHandle = 6;
constexpr OsHandle kFirstHandle = 0x100;

}  // namespace

class SimUsbBus::InterfaceList final : public DeviceInterfaceList {
 public:
  // The fault sets are copied, so faults added after the list is made do not affect it.
  InterfaceList(std::vector<std::string> paths, const std::set<uint32_t>& failedEnumerations,
                const std::set<uint32_t>& failedDetails)
      : paths_(std::move(paths)), failedEnumerations_(failedEnumerations), failedDetails_(failedDetails) {}

  EnumInterfaceResult EnumInterface(uint32_t memberIndex) override {
    // Indices past the end report no more items even when a fault is set for them.
    if (memberIndex >= paths_.size()) return EnumInterfaceResult::NoMoreItems;
    return failedEnumerations_.contains(memberIndex) ? EnumInterfaceResult::Failed : EnumInterfaceResult::Found;
  }

  bool InterfacePath(uint32_t memberIndex, std::string& path) override {
    if (memberIndex >= paths_.size() || failedDetails_.contains(memberIndex)) return false;
    path = paths_[memberIndex];
    return true;
  }

 private:
  std::vector<std::string> paths_;
  std::set<uint32_t> failedEnumerations_;
  std::set<uint32_t> failedDetails_;
};

std::unique_ptr<DeviceInterfaceList> SimUsbBus::PresentInterfaces(const Guid& interfaceClass) {
  std::vector<std::string> paths;
  // Any other interface class yields an empty list.
  if (interfaceClass == kBulkInterfaceClass) {
    for (const auto& device : devices_) {
      if (device->PresentsInterface()) paths.push_back(device->Config().interfacePath);
    }
  }
  return std::make_unique<InterfaceList>(std::move(paths), failedEnumerations_, failedDetails_);
}

uint32_t SimUsbBus::OpenDevice(const char* path, OsHandle& handle) {
  // The handle stays invalid on every failure path.
  handle = kInvalidHandle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before matching, so failed and unknown paths are listed too.
    openAttempts_.emplace_back(path);
  }
  const std::string wanted = FoldCase(path);
  for (const auto& device : devices_) {
    if (!device->PresentsInterface()) continue;
    const std::string base = FoldCase(device->Config().interfacePath);
    // The epoch is taken now, and the handle stays tied to it; a later unplug or personality
    // change makes its transfers fail.
    OpenFile file{device, FileKind::Interface, PipeEnd::ToDevice, device->Epoch()};
    if (wanted == base) {
      // A device whose interface refuses to open ends the search at once with an error.
      if (!device->Config().interfaceOpens) return kErrorGenFailure;
    } else if (wanted == base + "\\pipe00") {
      file.kind = FileKind::Pipe;
      file.pipe = PipeEnd::FromDevice;
    } else if (wanted == base + "\\pipe01") {
      file.kind = FileKind::Pipe;
    } else {
      continue;
    }
    // Pipe faults apply to every device; a refused pipe opens no handle.
    if (file.kind == FileKind::Pipe && failedPipes_.contains(file.pipe)) return kErrorGenFailure;
    std::lock_guard<std::mutex> lock(mutex_);
    // Windows hands out a freed handle value again soon: the lowest free one.
    handle = kFirstHandle;
    while (files_.contains(handle)) ++handle;
    files_[handle] = file;
    return 0;
  }
  return kErrorFileNotFound;
}

bool SimUsbBus::Lookup(OsHandle handle, OpenFile& file) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = files_.find(handle);
  if (found == files_.end()) return false;
  file = found->second;
  return true;
}

SimUsbDevice::Deadline SimUsbBus::TransferDeadline() const {
  const uint32_t limit = transferLimit_.load();
  // A limit of 0 gives no deadline, so a blocked transfer waits until the device lets it go on.
  if (limit == 0) return SimUsbDevice::Deadline::max();
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
}

uint32_t SimUsbBus::WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) {
  written = 0;
  OpenFile file;
  if (!Lookup(handle, file)) return kErrorInvalidHandle;
  // Interface handles take no transfers.
  if (file.kind != FileKind::Pipe) return kErrorGenFailure;
  const uint32_t limit = writeLimit_.load();
  // Example: a limit of 512 and a size of 2048 send 512 bytes and report 512 written. A limit of 0
  // sends all 2048.
  const uint32_t taken = limit != 0 && limit < size ? limit : size;
  const uint32_t error = file.device->Write(file.pipe, file.epoch, data, taken, TransferDeadline());
  if (error == 0) written = taken;
  return error;
}

uint32_t SimUsbBus::ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) {
  read = 0;
  OpenFile file;
  if (!Lookup(handle, file)) return kErrorInvalidHandle;
  if (file.kind != FileKind::Pipe) return kErrorGenFailure;
  return file.device->Read(file.pipe, file.epoch, data, size, read, TransferDeadline());
}

void SimUsbBus::CloseHandle(OsHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_.erase(handle);
}

std::vector<std::string> SimUsbBus::OpenAttempts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openAttempts_;
}

size_t SimUsbBus::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_.size();
}

}  // namespace vexa::sim
