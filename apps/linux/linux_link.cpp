/*
 * Formats and ranks what a Linux device scan found: bulk devices already in mini-monitor mode, and
 * disks the finder judged. Scan stores the disk findings and the chosen result in last_, which
 * SwitchDisk and StreamDescription read later, so Scan must come first.
 */
#include "linux_link.h"

#include "device/device_command.h"
#include "engine/capture_state.h"
#include "platform/text_format.h"

namespace vexa::linux_app {
namespace {

const char* DiskNote(DiskVerdict verdict) {
  switch (verdict) {
    case DiskVerdict::NoAccess:
      return "  (no permission)";
    case DiskVerdict::CommandRefused:
      return "  (vendor command refused: needs CAP_SYS_RAWIO)";
    default:
      return "";
  }
}

const char* FormatName(int format) {
  switch (format) {
    case FrameJpeg:
      return "JPEG";
    case FrameYuv420SemiPlanar:
      return "YCbCr 4:2:0";
    case FrameYuv422Interleaved:
      return "YCbCr 4:2:2";
    default:
      return "?";
  }
}

}  // namespace

std::string DeviceListText(const std::vector<PresentUsbDevice>& bulk, const std::vector<DiskFinding>& disks) {
  std::string text;
  for (const PresentUsbDevice& device : bulk) {
    // Only kErrorAccessDenied gets a note; other open errors are listed without one.
    text += "mini-monitor  " + device.path + (device.openError == kErrorAccessDenied ? "  (no permission)" : "") + "\n";
  }
  for (const DiskFinding& disk : disks) text += "mass storage  " + disk.disk.devicePath + DiskNote(disk.verdict) + "\n";
  // When both lists are empty the text is "no device\n".
  return text.empty() ? "no device\n" : text;
}

// The order is: an openable bulk device, a disk judged Device, a bulk device denied access, a disk
// without access, then a disk whose command was refused. Each pass takes the first match, and the
// default DeviceScan is returned when nothing matches.
DeviceScan JudgeScan(const std::vector<PresentUsbDevice>& bulk, const std::vector<DiskFinding>& disks) {
  using Found = DeviceScan::Found;
  for (const PresentUsbDevice& device : bulk) {
    if (device.openError == 0) return {Found::Bulk, device.path};
  }
  for (const DiskFinding& disk : disks) {
    if (disk.verdict == DiskVerdict::Device) return {Found::Disk, disk.disk.devicePath};
  }
  for (const PresentUsbDevice& device : bulk) {
    if (device.openError == kErrorAccessDenied) return {Found::BulkNoAccess, device.path};
  }
  for (const DiskFinding& disk : disks) {
    if (disk.verdict == DiskVerdict::NoAccess) return {Found::DiskNoAccess, disk.disk.devicePath};
  }
  for (const DiskFinding& disk : disks) {
    if (disk.verdict == DiskVerdict::CommandRefused) return {Found::DiskRefused, disk.disk.devicePath};
  }
  return {};
}

DeviceScan LinuxLink::Scan() {
  disksFound_ = finder_.Find();
  last_ = JudgeScan(pipes_.FindDevices(), disksFound_);
  return last_;
}

bool LinuxLink::SwitchDisk() {
  for (const DiskFinding& disk : disksFound_) {
    // Only the disk that Scan picked qualifies, matched by its path in last_.where.
    if (disk.verdict != DiskVerdict::Device || disk.disk.devicePath != last_.where) continue;
    // Only Refused counts as failure; any other result returns true.
    return SwitchDiskToMiniMonitor(disks_, disk.disk, log_) != PassThroughResult::Refused;
  }
  // Gone since the look: the wait that follows finds out what it became.
  return true;
}

std::string LinuxLink::StreamDescription() {
  const CaptureState& state = stream_.State();
  // The size is read from the stream state's atomics, and the format from the stream.
  return FormatText("the %dx%d mini-monitor at %s (%s)", state.deviceWidth.load(), state.deviceHeight.load(),
                    last_.where.c_str(), FormatName(stream_.CurrentFrameFormat()));
}

// A nonzero return from SendDeviceCommand is reported as true.
bool LinuxLink::BackToDisk() { return stream_.SendDeviceCommand(kDeviceCommandBackToDisk) != 0; }

}  // namespace vexa::linux_app
