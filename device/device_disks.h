#pragma once

#include <vector>

#include "device/vendor_scsi.h"
#include "platform/console.h"
#include "platform/removable_disks.h"

namespace vexa {

// What a removable disk turned out to be.
enum class DiskVerdict {
  Device,          // answered the identity query with the device's identity
  NotDevice,       // anything else: another disk, a card reader, no answer
  NoAccess,        // the device's USB ids, but this user may not open it
  CommandRefused,  // the device's USB ids, opened, but the system refused the vendor command
};

struct DiskFinding {
  RemovableDisk disk;
  DiskVerdict verdict = DiskVerdict::NotDevice;
};

// What one disk is: opened and sent the identity query.
DiskVerdict AskDisk(RemovableDisks& disks, const RemovableDisk& disk);

// Finds the device's disks among the removable ones, again and again while
// the program waits for the device.
class DeviceDiskFinder {
 public:
  explicit DeviceDiskFinder(RemovableDisks& disks) : disks_(disks) {}

  // In the order listed: each disk that answers the identity query, and each
  // disk with the device's USB ids that can't be asked, with the reason.
  // Other disks are left out, and are not asked again while they stay: on
  // Linux closing a disk opened for writing makes udev probe it anew. The
  // device's own disks are always asked, as a disk that has just appeared
  // may not answer yet.
  std::vector<DiskFinding> Find();

 private:
  RemovableDisks& disks_;
  std::vector<RemovableDisk> others_;
};

// Sends the switch to mini-monitor mode to the disk. A nonzero SCSI status is
// logged and the command still counts as sent: the device may already be
// leaving the bus when the request completes.
PassThroughResult SwitchDiskToMiniMonitor(RemovableDisks& disks, const RemovableDisk& disk, Console& console);

// The log line of a request that came back with a SCSI status.
void ReportScsiStatus(Console& console, const ScsiReply& reply);

}  // namespace vexa
