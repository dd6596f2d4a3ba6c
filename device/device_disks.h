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

// The device's disks among the removable ones, in the order listed: each
// disk that answers the identity query, and each disk with the device's USB
// ids that can't be asked, with the reason. Other disks are left out.
std::vector<DiskFinding> FindDeviceDisks(RemovableDisks& disks);

// Sends the switch to mini-monitor mode to the disk. A nonzero SCSI status is
// logged and the command still counts as sent: the device may already be
// leaving the bus when the request completes.
PassThroughResult SwitchDiskToMiniMonitor(RemovableDisks& disks, const RemovableDisk& disk, Console& console);

// The log line of a request that came back with a SCSI status.
void ReportScsiStatus(Console& console, const ScsiReply& reply);

}  // namespace vexa
