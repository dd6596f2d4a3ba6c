/*
 * Drives DeviceDiskFinder and SwitchDiskToMiniMonitor through FakeDisks, a table of disks whose
 * open result, pass-through result, SCSI status and identity text each test sets. FakeDisks
 * records every open and every SCSI request and counts handles still open. The tests then check
 * which disks are reported with which verdict, how often each disk is asked again on later Find
 * calls, and the exact vendor request the switch sends. Each test also expects every opened disk
 * to be closed.
 */
#include "device/device_disks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "device/device_ids.h"

namespace vexa {
namespace {

// Collects everything written to the console so a test can compare the log text.
class Lines final : public Console {
 public:
  void Write(std::string_view text) override { text_ += text; }
  std::string text_;
};

// Removable disks that answer the identity query with a text of their own,
// or can't be opened, or refuse the vendor command; every request is kept.
class FakeDisks final : public RemovableDisks {
 public:
  struct Disk {
    RemovableDisk disk;
    DiskAccess access = DiskAccess::Opened;
    PassThroughResult result = PassThroughResult::Done;
    std::string identity;
    uint8_t status = 0;
  };

  std::vector<RemovableDisk> ListRemovable() override {
    std::vector<RemovableDisk> list;
    for (const Disk& d : disks) list.push_back(d.disk);
    return list;
  }
  DiskAccess OpenDisk(const RemovableDisk& disk, OsHandle& handle) override {
    opens.push_back(disk.name);
    const Disk& d = Find(disk.name);
    if (d.access == DiskAccess::Opened) {
      // The handle is 100 plus the disk's index, which PassThrough maps back, so `disks` must not
      // be resized while a handle is open.
      handle = static_cast<OsHandle>(100 + (&d - disks.data()));
      ++openHandles;
    }
    return d.access;
  }
  PassThroughResult PassThrough(OsHandle handle, const ScsiRequest& request, ScsiReply& reply) override {
    const Disk& d = disks[static_cast<size_t>(handle - 100)];
    requests.push_back({d.disk.name, request.cdb[0], request.cdb[1], request.dataIn, request.dataTransferLength});
    if (d.result != PassThroughResult::Done) return d.result;
    reply.scsiStatus = d.status;
    // Only an 0xCC request with a buffer receives the identity, cut to the requested length.
    if (request.cdb[0] == 0xCC && request.dataBuffer != nullptr) {
      std::memcpy(request.dataBuffer, d.identity.data(), std::min<size_t>(d.identity.size(), request.dataTransferLength));
    }
    return PassThroughResult::Done;
  }
  // Each close undoes one successful open, so a balanced run ends at zero.
  void CloseDisk(OsHandle /*disk*/) override { --openHandles; }

  const Disk& Find(const std::string& name) const {
    for (const Disk& d : disks) {
      if (d.disk.name == name) return d;
    }
    // An unknown name throws rather than handing out a handle to no disk.
    throw std::out_of_range(name);
  }

  struct Request {
    std::string disk;
    uint8_t opcode;
    uint8_t second;
    uint8_t dataIn;
    uint32_t length;
    // Defaulted equality lets whole request records be compared.
    bool operator==(const Request&) const = default;
  };
  std::vector<Disk> disks;
  std::vector<std::string> opens;
  std::vector<Request> requests;
  int openHandles = 0;
};

RemovableDisk Named(const std::string& name, UsbId id = {}) { return {name, "/dev/" + name, id}; }

FakeDisks::Disk Make(RemovableDisk disk, DiskAccess access, PassThroughResult result = PassThroughResult::Done,
                     std::string identity = "", uint8_t status = 0) {
  return {std::move(disk), access, result, std::move(identity), status};
}

TEST(DeviceDisks, EachDiskIsJudgedByItsAnswerAndItsIds) {
  FakeDisks disks;
  disks.disks = {
      Make(Named("sda"), DiskAccess::Denied),                                          // someone else's disk
      Make(Named("sdb", {0x0781, 0x5567}), DiskAccess::Opened, PassThroughResult::Done, "SanDisk"),
      Make(Named("sdc", kDiskUsbId), DiskAccess::Opened, PassThroughResult::Done, "1de1:1101"),
      Make(Named("sdd", kDiskUsbId), DiskAccess::Denied),
      Make(Named("sde", kDiskUsbId), DiskAccess::Opened, PassThroughResult::Refused),
      Make(Named("sdf"), DiskAccess::Opened, PassThroughResult::Done, "1DE1:1101"),       // upper case is not it
      Make(Named("sdg"), DiskAccess::Opened, PassThroughResult::Done, "1de1:1101"),       // not on USB ids, still it
      Make(Named("sdh"), DiskAccess::Opened, PassThroughResult::Refused),
      Make(Named("sdi"), DiskAccess::Opened, PassThroughResult::Failed, "1de1:1101"),
      Make(Named("sdj"), DiskAccess::Opened, PassThroughResult::Done, "1de1:1101\xff\xff\xff\xff\xff\xff\xff"),
  };
  DeviceDiskFinder finder(disks);
  const std::vector<DiskFinding> found = finder.Find();
  std::vector<std::pair<std::string, DiskVerdict>> verdicts;
  for (const DiskFinding& f : found) verdicts.emplace_back(f.disk.name, f.verdict);
  // The disks that appear are the one answering the id text and those carrying the device's USB id
  // that could not be asked. sda, sdb, sdf, sdh, sdi and sdj give no finding.
  const std::vector<std::pair<std::string, DiskVerdict>> expected = {
      {"sdc", DiskVerdict::Device},
      {"sdd", DiskVerdict::NoAccess},
      {"sde", DiskVerdict::CommandRefused},
      {"sdg", DiskVerdict::Device},
  };
  EXPECT_EQ(verdicts, expected);
  EXPECT_EQ(disks.openHandles, 0);
  for (const FakeDisks::Request& r : disks.requests) {
    // Every identity query is the same: opcode 0xCC, second byte 0, data in, 16 bytes.
    EXPECT_EQ(r, (FakeDisks::Request{r.disk, 0xCC, 0, kScsiIoctlDataIn, 16}));
  }
}

TEST(DeviceDisks, OtherDisksAreAskedOnceWhileTheyStayTheDevicesAlways) {
  FakeDisks disks;
  disks.disks = {
      Make(Named("sdb", {0x0781, 0x5567}), DiskAccess::Opened, PassThroughResult::Done, "SanDisk"),
      Make(Named("sdc", kDiskUsbId), DiskAccess::Opened, PassThroughResult::Failed),  // not ready yet
  };
  DeviceDiskFinder finder(disks);
  EXPECT_TRUE(finder.Find().empty());
  EXPECT_TRUE(finder.Find().empty());
  // sdb answered as another disk and is not opened again. sdc carries the device's id but failed,
  // so it is asked on every Find.
  EXPECT_EQ(disks.opens, (std::vector<std::string>{"sdb", "sdc", "sdc"}));
  // The device's disk is ready now; the stick is replugged as another node.
  disks.disks[1].result = PassThroughResult::Done;
  disks.disks[1].identity = "1de1:1101";
  disks.disks[0].disk = Named("sdd", {0x0781, 0x5567});
  disks.opens.clear();
  const std::vector<DiskFinding> found = finder.Find();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].disk.name, "sdc");
  // The replugged stick under a new name is opened once, and sdc is opened again and now found.
  EXPECT_EQ(disks.opens, (std::vector<std::string>{"sdd", "sdc"}));
}

TEST(DeviceDisks, TheSwitchIsTheVendorCommandWithoutData) {
  struct Case {
    const char* name;
    DiskAccess access;
    PassThroughResult result;
    uint8_t status;
    PassThroughResult expected;
    const char* log;
  };
  const std::vector<Case> cases = {
      {"sent", DiskAccess::Opened, PassThroughResult::Done, 0, PassThroughResult::Done, ""},
      {"a SCSI status is logged and still sent", DiskAccess::Opened, PassThroughResult::Done, 2,
       PassThroughResult::Done, "Scsi Status : 2\n"},
      {"the device left the bus during the request", DiskAccess::Opened, PassThroughResult::Failed, 0,
       PassThroughResult::Done, ""},
      {"refused for this user", DiskAccess::Opened, PassThroughResult::Refused, 0, PassThroughResult::Refused, ""},
      {"the disk does not open", DiskAccess::Denied, PassThroughResult::Done, 0, PassThroughResult::Failed, ""},
  };
  for (const Case& c : cases) {
    FakeDisks disks;
    disks.disks = {Make(Named("sdc", kDiskUsbId), c.access, c.result, "1de1:1101", c.status)};
    Lines log;
    EXPECT_EQ(SwitchDiskToMiniMonitor(disks, disks.disks[0].disk, log), c.expected) << c.name;
    EXPECT_EQ(log.text_, c.log) << c.name;
    EXPECT_EQ(disks.openHandles, 0) << c.name;
    // An opened disk gets one request, opcode 0xFF with second byte 0x02, data out and no data; a
    // disk that does not open gets none.
    const std::vector<FakeDisks::Request> sent =
        c.access == DiskAccess::Opened ? std::vector<FakeDisks::Request>{{"sdc", 0xFF, 0x02, kScsiIoctlDataOut, 0}}
                                       : std::vector<FakeDisks::Request>{};
    EXPECT_EQ(disks.requests, sent) << c.name;
  }
}

}  // namespace
}  // namespace vexa
