#pragma once

#include <string>
#include <vector>

#include "platform/drives.h"
#include "platform/os_handle.h"
#include "platform/usb_device.h"

namespace vexa {

// A removable disk as the system names it.
struct RemovableDisk {
  std::string name;        // "sdb"
  std::string devicePath;  // "/dev/sdb"
  UsbId usbId;             // of the USB device it belongs to; zero when it is not on USB

  bool operator==(const RemovableDisk&) const = default;
};

enum class DiskAccess { Opened, Denied, Failed };
// Refused: the system would not pass the command on for this user.
enum class PassThroughResult { Done, Refused, Failed };

// Removable disks by name, and SCSI commands passed through to them (where
// drive letters are not how disks are found).
class RemovableDisks {
 public:
  virtual ~RemovableDisks() = default;
  virtual std::vector<RemovableDisk> ListRemovable() = 0;
  // Opens the disk for reading and writing; handle is set only when Opened.
  virtual DiskAccess OpenDisk(const RemovableDisk& disk, OsHandle& handle) = 0;
  // The request with its data; the returned status and sense in reply.
  virtual PassThroughResult PassThrough(OsHandle disk, const ScsiRequest& request, ScsiReply& reply) = 0;
  virtual void CloseDisk(OsHandle disk) = 0;
};

}  // namespace vexa
