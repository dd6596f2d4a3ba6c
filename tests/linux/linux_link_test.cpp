/*
 * Tests the pure helpers of the Linux link: JudgeScan picks one device from the bulk USB nodes and
 * disks a scan found, DeviceListText prints them one per line, and RateLine formats the frame and
 * byte rates of a period. Fixed records stand for an open, a denied and a busy bulk node, and for
 * a usable, a denied and a refused disk.
 */
#include "linux_link.h"

#include <gtest/gtest.h>

#include "fps_meter.h"

namespace vexa::linux_app {
namespace {

using Found = DeviceScan::Found;

// The second field is the error from opening the node; 0 means it opened.
const PresentUsbDevice kBulkOpen{"/dev/bus/usb/001/007", 0};
const PresentUsbDevice kBulkDenied{"/dev/bus/usb/001/008", kErrorAccessDenied};
const PresentUsbDevice kBulkBusy{"/dev/bus/usb/001/009", kErrorBusy};
const DiskFinding kDisk{{"sdc", "/dev/sdc", {0x1DE1, 0x1101}}, DiskVerdict::Device};
const DiskFinding kDiskDenied{{"sdd", "/dev/sdd", {0x1DE1, 0x1101}}, DiskVerdict::NoAccess};
const DiskFinding kDiskRefused{{"sde", "/dev/sde", {0x1DE1, 0x1101}}, DiskVerdict::CommandRefused};

// The cases fix the order: an open bulk node, then a usable disk, then a denied bulk node, then a
// denied disk, then a refused disk; a busy node counts as nothing. So busy bulk plus a refused and
// a denied disk yields the denied /dev/sdd.
TEST(JudgeScan, AUsablePersonalityComesBeforeAnyExplanation) {
  struct Case {
    const char* name;
    std::vector<PresentUsbDevice> bulk;
    std::vector<DiskFinding> disks;
    Found found;
    const char* where;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, {}, Found::Nothing, ""},
      {"the mini-monitor", {kBulkOpen}, {}, Found::Bulk, "/dev/bus/usb/001/007"},
      {"the mini-monitor over a disk", {kBulkOpen}, {kDisk}, Found::Bulk, "/dev/bus/usb/001/007"},
      {"an open mini-monitor after a closed one", {kBulkDenied, kBulkOpen}, {}, Found::Bulk, "/dev/bus/usb/001/007"},
      {"a disk over a closed mini-monitor", {kBulkDenied}, {kDiskDenied, kDisk}, Found::Disk, "/dev/sdc"},
      {"a closed mini-monitor", {kBulkDenied}, {kDiskDenied}, Found::BulkNoAccess, "/dev/bus/usb/001/008"},
      {"a closed disk", {kBulkBusy}, {kDiskRefused, kDiskDenied}, Found::DiskNoAccess, "/dev/sdd"},
      {"a refused disk", {}, {kDiskRefused}, Found::DiskRefused, "/dev/sde"},
      {"a busy mini-monitor is no explanation", {kBulkBusy}, {}, Found::Nothing, ""},
  };
  for (const Case& c : cases) {
    const DeviceScan scan = JudgeScan(c.bulk, c.disks);
    EXPECT_EQ(scan.found, c.found) << c.name;
    EXPECT_EQ(scan.where, c.where) << c.name;
  }
}

TEST(DeviceList, EachDeviceOnALineWithWhatStandsInTheWay) {
  EXPECT_EQ(DeviceListText({kBulkOpen, kBulkDenied}, {kDisk, kDiskDenied, kDiskRefused}),
            "mini-monitor  /dev/bus/usb/001/007\n"
            "mini-monitor  /dev/bus/usb/001/008  (no permission)\n"
            "mass storage  /dev/sdc\n"
            "mass storage  /dev/sdd  (no permission)\n"
            "mass storage  /dev/sde  (vendor command refused: needs CAP_SYS_RAWIO)\n");
  EXPECT_EQ(DeviceListText({}, {}), "no device\n");
}

// Counts are divided by the period in seconds: 59 frames in 2.0 s print as 29.5 fps with one
// decimal, and bytes print whole.
TEST(RateLine, FramesAndBytesPerSecondOfThePeriod) {
  EXPECT_EQ(RateLine(30, 3'000'000, 1.0), "fps: 30.0, bytes/s: 3000000\n");
  EXPECT_EQ(RateLine(59, 1'000'000, 2.0), "fps: 29.5, bytes/s: 500000\n");
  EXPECT_EQ(RateLine(0, 0, 1.0), "fps: 0.0, bytes/s: 0\n");
}

}  // namespace
}  // namespace vexa::linux_app
