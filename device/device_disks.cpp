/*
 * Picks out the device's mass-storage disks among the removable ones by opening each disk and
 * sending the identity query. Failures on disks with the device's USB ids are reported with their
 * reason, and failures on other disks are not. DeviceDiskFinder remembers which disks turned out
 * not to be the device and skips them on later scans. SwitchDiskToMiniMonitor sends the vendor
 * switch command and logs any SCSI status through ReportScsiStatus.
 */
#include "device/device_disks.h"

#include <algorithm>

#include "device/device_ids.h"
#include "platform/owned_handle.h"
#include "platform/text_format.h"

namespace vexa {
namespace {

// Ties the opened handle to the same RemovableDisks, so the disk is closed on every return path.
OwnedHandle OwnDisk(RemovableDisks& disks, OsHandle handle) {
  return OwnedHandle(handle, [&disks](OsHandle disk) { disks.CloseDisk(disk); });
}

}  // namespace

DiskVerdict AskDisk(RemovableDisks& disks, const RemovableDisk& disk) {
  const bool ours = disk.usbId == kDiskUsbId;
  OsHandle handle = kInvalidHandle;
  const DiskAccess access = disks.OpenDisk(disk, handle);
  // A denied open is reported only for a disk with the device's USB ids; any other failure is
  // NotDevice.
  if (access != DiskAccess::Opened) return ours && access == DiskAccess::Denied ? DiskVerdict::NoAccess : DiskVerdict::NotDevice;
  const OwnedHandle opened = OwnDisk(disks, handle);
  DriveIdAnswer answer{};
  ScsiReply reply;
  const PassThroughResult result = disks.PassThrough(opened.Get(), IdentityQueryRequest(answer), reply);
  if (result == PassThroughResult::Done && AnswerMatches(answer, kDeviceDriveId)) return DiskVerdict::Device;
  return ours && result == PassThroughResult::Refused ? DiskVerdict::CommandRefused : DiskVerdict::NotDevice;
}

std::vector<DiskFinding> DeviceDiskFinder::Find() {
  std::vector<DiskFinding> found;
  std::vector<RemovableDisk> others;
  for (const RemovableDisk& disk : disks_.ListRemovable()) {
    // Disks remembered from the previous scan as not the device are not opened again.
    const bool known = std::find(others_.begin(), others_.end(), disk) != others_.end();
    const DiskVerdict verdict = known ? DiskVerdict::NotDevice : AskDisk(disks_, disk);
    if (verdict != DiskVerdict::NotDevice) {
      found.push_back({disk, verdict});
    } else if (disk.usbId != kDiskUsbId) {
      others.push_back(disk);
    }
  }
  // The list is replaced rather than merged, so a disk that leaves and then returns is asked
  // again.
  others_ = std::move(others);
  return found;
}

PassThroughResult SwitchDiskToMiniMonitor(RemovableDisks& disks, const RemovableDisk& disk, Console& console) {
  OsHandle handle = kInvalidHandle;
  if (disks.OpenDisk(disk, handle) != DiskAccess::Opened) return PassThroughResult::Failed;
  const OwnedHandle opened = OwnDisk(disks, handle);
  ScsiReply reply;
  const PassThroughResult result =
      disks.PassThrough(opened.Get(), VendorRequest(kSwitchToMiniMonitorCdb, kScsiIoctlDataOut, nullptr, 0), reply);
  ReportScsiStatus(console, reply);
  // Only a refusal is known not to have reached the device.
  return result == PassThroughResult::Refused ? result : PassThroughResult::Done;
}

void ReportScsiStatus(Console& console, const ScsiReply& reply) {
  if (reply.scsiStatus != 0) console.Write(FormatText("Scsi Status : %d\n", reply.scsiStatus));
}

}  // namespace vexa
