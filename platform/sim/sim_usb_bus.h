#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/sim_usb_device.h"
#include "platform/usb_device.h"

namespace vexa::sim {

// The USB side of the simulated PC: the device interfaces its plugged-in
// devices present, and the files (interfaces, pipes) opened on them.
class SimUsbBus final : public DeviceInterfaces, public DeviceFiles {
 public:
  void Attach(std::shared_ptr<SimUsbDevice> device) { devices_.push_back(std::move(device)); }
  const std::vector<std::shared_ptr<SimUsbDevice>>& Devices() const { return devices_; }

  std::unique_ptr<DeviceInterfaceList> PresentInterfaces(const Guid& interfaceClass) override;
  uint32_t OpenDevice(const char* path, OsHandle& handle) override;
  uint32_t WriteFile(OsHandle handle, const uint8_t* data, uint32_t size, uint32_t& written) override;
  uint32_t ReadFile(OsHandle handle, uint8_t* data, uint32_t size, uint32_t& read) override;
  void CloseHandle(OsHandle handle) override;

  size_t OpenHandleCount() const;
  // Every path the program asked to open, in order.
  std::vector<std::string> OpenAttempts() const;
  // Faults: enumerating this member index fails with an error other than
  // "no more items"; reading this member's detail fails.
  void FailEnumeration(uint32_t memberIndex) { failedEnumerations_.insert(memberIndex); }
  void FailDetail(uint32_t memberIndex) { failedDetails_.insert(memberIndex); }
  // Opening this pipe of any device fails; false lets it open again.
  void FailPipeOpen(PipeEnd pipe, bool fail) {
    if (fail) {
      failedPipes_.insert(pipe);
    } else {
      failedPipes_.erase(pipe);
    }
  }
  // Each pipe write takes at most this many bytes and still succeeds, as a
  // transfer the driver ends early; 0 takes every write whole.
  void LimitWrites(uint32_t bytes) { writeLimit_ = bytes; }
  // The time limit of every pipe transfer (the driver cancels it then); 0
  // leaves transfers without one, as synchronous I/O on Windows is.
  void SetTransferLimit(uint32_t milliseconds) { transferLimit_ = milliseconds; }

 private:
  enum class FileKind { Interface, Pipe };
  struct OpenFile {
    std::shared_ptr<SimUsbDevice> device;
    FileKind kind = FileKind::Interface;
    PipeEnd pipe = PipeEnd::ToDevice;
    uint64_t epoch = 0;
  };
  class InterfaceList;
  bool Lookup(OsHandle handle, OpenFile& file) const;
  SimUsbDevice::Deadline TransferDeadline() const;

  std::vector<std::shared_ptr<SimUsbDevice>> devices_;
  std::set<uint32_t> failedEnumerations_;
  std::set<uint32_t> failedDetails_;
  std::set<PipeEnd> failedPipes_;
  std::atomic<uint32_t> writeLimit_{0};
  std::atomic<uint32_t> transferLimit_{kPipeTransferLimitMilliseconds};
  mutable std::mutex mutex_;
  std::map<OsHandle, OpenFile> files_;
  std::vector<std::string> openAttempts_;
};

}  // namespace vexa::sim
