#pragma once

#include <string>

#include "platform/removable_disks.h"

namespace vexa {

// Removable disks from sysfs, opened by their node (read/write, non-blocking,
// so a drive without a medium still opens) and asked through SG_IO.
class LinuxDisks final : public RemovableDisks {
 public:
  explicit LinuxDisks(std::string sysRoot = "/sys", std::string devRoot = "/dev")
      : sysRoot_(std::move(sysRoot)), devRoot_(std::move(devRoot)) {}

  std::vector<RemovableDisk> ListRemovable() override;
  DiskAccess OpenDisk(const RemovableDisk& disk, OsHandle& handle) override;
  PassThroughResult PassThrough(OsHandle disk, const ScsiRequest& request, ScsiReply& reply) override;
  void CloseDisk(OsHandle disk) override;

 private:
  std::string sysRoot_;
  std::string devRoot_;
};

}  // namespace vexa
