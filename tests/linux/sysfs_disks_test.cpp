#include "platform/linux/sysfs_disks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vexa {
namespace {

namespace fs = std::filesystem;

// A small sysfs: devices under devices/, block/<name> links into them, as
// the kernel lays them out for USB disks, a SATA disk and an SD card slot.
class SysfsTree : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vexa-sysfs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  // A USB device folder with its ids, as idVendor and idProduct read.
  fs::path UsbDevice(const std::string& name, const std::string& vendor, const std::string& product) {
    const fs::path device = root / "devices/pci0000:00/0000:00:14.0/usb1" / name;
    Write(device / "idVendor", vendor + "\n");
    Write(device / "idProduct", product + "\n");
    return device;
  }
  // A disk below `parent` (its SCSI host), linked from block/<name>.
  fs::path Disk(const fs::path& parent, const std::string& name, const std::string& removable) {
    const fs::path disk = parent / "host0/target0:0:0/0:0:0:0/block" / name;
    Write(disk / "removable", removable + "\n");
    fs::create_directories(root / "block");
    fs::create_symlink(fs::relative(disk, root / "block"), root / "block" / name);
    return disk;
  }

  fs::path root;
};

TEST_F(SysfsTree, ListsRemovableWholeDisksWithTheUsbIdsAboveThem) {
  const fs::path frame = UsbDevice("1-2", "1de1", "1101");
  Disk(frame / "1-2:1.0", "sdc", "1");
  const fs::path stick = UsbDevice("1-3", "0781", "5567");
  const fs::path stickDisk = Disk(stick / "1-3:1.0", "sdb", "1");
  Write(stickDisk / "sdb1/partition", "1\n");  // partitions sit inside the disk
  Disk(root / "devices/pci0000:00/0000:00:17.0/ata1", "sda", "0");  // the fixed SATA disk
  Disk(root / "devices/platform/mmc0", "mmcblk0", "1");               // a card slot, not on USB
  const std::vector<RemovableDisk> disks = ScanRemovableDisks(root.string(), "/dev");
  const std::vector<RemovableDisk> expected = {
      {"mmcblk0", "/dev/mmcblk0", {}},
      {"sdb", "/dev/sdb", {0x0781, 0x5567}},
      {"sdc", "/dev/sdc", {0x1DE1, 0x1101}},
  };
  EXPECT_EQ(disks, expected);
}

TEST_F(SysfsTree, WithoutBlockTheClassFolderServesAndPartitionsAreLeftOut) {
  const fs::path disk = UsbDevice("1-4", "1de1", "1101") / "1-4:1.0/host1/target1:0:0/1:0:0:0/block/sdd";
  Write(disk / "removable", "1\n");
  Write(disk / "sdd1/removable", "1\n");
  Write(disk / "sdd1/partition", "1\n");
  fs::create_directories(root / "class/block");
  fs::create_symlink(fs::relative(disk, root / "class/block"), root / "class/block/sdd");
  fs::create_symlink(fs::relative(disk / "sdd1", root / "class/block"), root / "class/block/sdd1");
  const std::vector<RemovableDisk> expected = {{"sdd", "/dev/sdd", {0x1DE1, 0x1101}}};
  EXPECT_EQ(ScanRemovableDisks(root.string(), "/dev"), expected);
}

TEST_F(SysfsTree, IdsThatAreNotFourHexDigitsAreNoIds) {
  struct Case {
    const char* vendor;
    const char* product;
    UsbId expected;
  };
  const std::vector<Case> cases = {
      {"1de1", "1101", {0x1DE1, 0x1101}},
      {"1DE1", "5501", {0x1DE1, 0x5501}},
      {"1de1x", "1101", {}},
      {"", "1101", {}},
      {"12345", "1101", {}},
      {"-1", "1101", {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path device = UsbDevice("1-" + std::to_string(++n), c.vendor, c.product);
    EXPECT_EQ(UsbIdAbove(root.string(), (device / "1-1:1.0/host0").string()), c.expected) << c.vendor;
  }
}

TEST_F(SysfsTree, TheWayUpStopsAtTheRoot) {
  // Ids above the sysfs root belong to no device of it.
  Write(root / "idVendor", "1de1\n");
  Write(root / "idProduct", "1101\n");
  fs::create_directories(root / "devices/virtual/block/loop0");
  EXPECT_EQ(UsbIdAbove(root.string(), (root / "devices/virtual/block/loop0").string()), UsbId{});
  EXPECT_TRUE(ScanRemovableDisks((root / "missing").string(), "/dev").empty());
}

}  // namespace
}  // namespace vexa
