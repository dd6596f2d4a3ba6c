#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/os_handle.h"

namespace vexa {

inline constexpr uint32_t kDriveRemovable = 2;  // DRIVE_REMOVABLE

inline constexpr uint8_t kScsiIoctlDataOut = 0;
inline constexpr uint8_t kScsiIoctlDataIn = 1;
inline constexpr size_t kScsiCdbSize = 16;
inline constexpr size_t kScsiSenseSize = 24;

// The values of one SCSI_PASS_THROUGH_DIRECT request that the caller chooses.
// Length and SenseInfoOffset follow from the layout of the process's own
// bitness and are the backend's (see scsi_pass_through.h).
struct ScsiRequest {
  uint8_t pathId = 0;
  uint8_t targetId = 0;
  uint8_t lun = 0;
  uint8_t cdbLength = 0;
  uint8_t senseInfoLength = 0;
  uint8_t dataIn = kScsiIoctlDataOut;
  uint32_t dataTransferLength = 0;
  uint32_t timeOutValue = 0;        // seconds
  uint8_t* dataBuffer = nullptr;    // at least dataTransferLength bytes, or null
  std::array<uint8_t, kScsiCdbSize> cdb{};
};

// What comes back in the request block besides the data.
struct ScsiReply {
  uint8_t scsiStatus = 0;
  std::array<uint8_t, kScsiSenseSize> sense{};
};

// Drive letters and the disks behind them.
class Drives {
 public:
  virtual ~Drives() = default;
  // GetLogicalDrives: bit n set when drive 'A' + n exists.
  virtual uint32_t LogicalDrives() = 0;
  // GetDriveTypeA of a root path such as "E:\".
  virtual uint32_t DriveType(const char* rootPath) = 0;
  // CreateFileA(read/write, shared read/write, OPEN_EXISTING, no attributes) of
  // a path such as "\\.\E:"; kInvalidHandle on failure.
  virtual OsHandle OpenDrive(const char* devicePath) = 0;
  // DeviceIoControl(IOCTL_SCSI_PASS_THROUGH_DIRECT) with the 80-byte request
  // buffer as input and output; the call's result, with the returned fields in reply.
  virtual bool PassThroughDirect(OsHandle drive, const ScsiRequest& request, ScsiReply& reply) = 0;
  virtual void CloseDrive(OsHandle drive) = 0;
};

}  // namespace vexa
