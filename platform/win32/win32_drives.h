#pragma once

#include "platform/drives.h"

namespace vexa::win32 {

// Drive letters, and SCSI requests to the disks behind them.
class Win32Drives final : public Drives {
 public:
  uint32_t LogicalDrives() override;
  uint32_t DriveType(const char* rootPath) override;
  OsHandle OpenDrive(const char* devicePath) override;
  bool PassThroughDirect(OsHandle drive, const ScsiRequest& request, ScsiReply& reply) override;
  void CloseDrive(OsHandle drive) override;
};

}  // namespace vexa::win32
