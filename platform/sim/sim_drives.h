#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/drives.h"
#include "platform/scsi_pass_through.h"
#include "platform/sim/sim_system.h"
#include "platform/sim/sim_usb_device.h"

namespace vexa::sim {

inline constexpr uint32_t kDriveFixed = 3;
inline constexpr uint32_t kDriveCdRom = 5;

// One pass-through request as the disk's driver received it.
struct ScsiPassThroughRecord {
  char letter = 0;
  ScsiRequestBuffer buffer{};  // as laid out by the program, before the reply
  ScsiRequest request;         // read back from buffer (dataBuffer left null)
  bool hadData = false;        // the request carried a data buffer
};

// The drive letters of the simulated PC. Plain drives reject the device's
// vendor commands; a device's disk answers them while the device is in mass
// storage and is gone from the drive mask otherwise. Requests are laid out in
// the program's own bitness and read back as a driver would.
class SimDrives final : public Drives {
 public:
  explicit SimDrives(const SimSystemProbes& system) : system_(system) {}

  uint32_t LogicalDrives() override;
  uint32_t DriveType(const char* rootPath) override;
  OsHandle OpenDrive(const char* devicePath) override;
  bool PassThroughDirect(OsHandle drive, const ScsiRequest& request, ScsiReply& reply) override;
  void CloseDrive(OsHandle drive) override;

  void AddDrive(char letter, uint32_t type) { drives_[letter] = Drive{type, nullptr}; }
  void AddDeviceDisk(char letter, std::shared_ptr<SimUsbDevice> device) {
    drives_[letter] = Drive{kDriveRemovable, std::move(device)};
  }
  void RemoveDrive(char letter) { drives_.erase(letter); }

  std::vector<ScsiPassThroughRecord> Requests() const;
  size_t OpenHandleCount() const;
  std::vector<char> OpenedLetters() const;
  // The SCSI status the device's disk returns for the switch command.
  void SetSwitchStatus(uint8_t status) { switchStatus_ = status; }

 private:
  struct Drive {
    uint32_t type = 0;
    std::shared_ptr<SimUsbDevice> device;
  };
  bool Present(const Drive& drive) const;
  // The device firmware's part of a request; false when it refuses it.
  bool Answer(SimUsbDevice& device, const ScsiRequest& request, uint8_t* data, ScsiReply& reply);

  const SimSystemProbes& system_;
  std::map<char, Drive> drives_;
  mutable std::mutex mutex_;
  std::map<OsHandle, char> handles_;
  std::vector<ScsiPassThroughRecord> requests_;
  std::vector<char> openedLetters_;
  uint8_t switchStatus_ = 0;
  OsHandle nextHandle_ = 0x2000;
};

}  // namespace vexa::sim
