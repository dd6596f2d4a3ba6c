// The bed proven with a plain libusb and SG_IO client: the device in sysfs,
// its nodes, the firmware's answers and frames over real usbdevfs URBs, the
// personality switch both ways, unplug, refused access and silence.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bed_client.h"
#include "platform/little_endian.h"
#include "umock_bed.h"

namespace vexa::bed {
namespace {

using std::chrono::milliseconds;

// The firmware's screen size and chip code; the info reply must carry them back, as
// CommandPacket(1, 16, {320, 240, 0, 4}) with byte 4 set to 1.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kChipCode = 4;

// Bed settings for the 320x240 firmware with chip code 4; `miniMonitor` picks whether it first
// shows the bulk device (true) or the disk (false). Both arrival delays are set to 100 ms.
BedOptions Options(bool miniMonitor) {
  BedOptions options;
  options.firmware.width = kWidth;
  options.firmware.height = kHeight;
  options.firmware.chipCode = kChipCode;
  options.firmware.startInMiniMonitor = miniMonitor;
  options.bulkArrival = milliseconds(100);
  options.diskArrival = milliseconds(100);
  return options;
}

// Lays out the 24-byte host packet: `code` little-endian in bytes 0 to 3, `length` in byte 5, and
// the four payload words little-endian at bytes 8, 12, 16 and 20; every other byte stays zero.
// CommandPacket(1, 0) is therefore 01 00 00 00 followed by twenty zero bytes.
std::vector<uint8_t> CommandPacket(uint32_t code, uint8_t length, std::array<uint32_t, 4> payload = {}) {
  std::vector<uint8_t> packet(24, 0);
  StoreLe32(packet.data(), code);
  packet[5] = length;
  for (size_t i = 0; i < payload.size(); ++i) StoreLe32(packet.data() + 8 + 4 * i, payload[i]);
  return packet;
}

// An eight-byte packet with 0x40 first, `command` second and zeros after; the switch test writes
// DeviceCommand(0x50) and then finds 0x50 recorded in the firmware's commands and the bed showing
// the disk.
std::vector<uint8_t> DeviceCommand(uint8_t command) { return {0x40, command, 0, 0, 0, 0, 0, 0}; }

// Copies the given bytes to the front of a zeroed 16-byte block, so Cdb({0xCC}) is 0xCC followed
// by fifteen zeros.
std::array<uint8_t, 16> Cdb(std::initializer_list<uint8_t> bytes) {
  std::array<uint8_t, 16> cdb{};
  std::copy(bytes.begin(), bytes.end(), cdb.begin());
  return cdb;
}

// The bulk device opened and its interface claimed, as a host program does.
struct BulkSession {
  // Declared before `handle`, so it is built first and destroyed last: members go in reverse
  // order, which closes the device handle before libusb_exit runs on its context.
  LibusbContext context = OpenLibusb();
  LibusbHandle handle;
  BulkEndpoints endpoints;
  // Overwritten by OpenDevice through its `error` argument; the tests print it by name when
  // `handle` comes back null.
  int openResult = LIBUSB_ERROR_OTHER;

  // `handle` ends null when no device with the mini-monitor ids opens or when claiming interface 0
  // fails; reset() closes the handle in the second case. Auto-detach lets the claim succeed even
  // if a kernel driver is bound to the interface.
  BulkSession() {
    handle = OpenDevice(context.get(), kMiniMonitorIds, openResult);
    if (handle == nullptr) return;
    endpoints = FindBulkEndpoints(libusb_get_device(handle.get()));
    libusb_set_auto_detach_kernel_driver(handle.get(), 1);
    if (libusb_claim_interface(handle.get(), 0) != 0) handle.reset();
  }
  // A write counts as failed when libusb reports success but moved fewer bytes than given: 16 of
  // 24 bytes sent yields LIBUSB_ERROR_IO rather than 0. Any nonzero libusb result, such as
  // LIBUSB_ERROR_TIMEOUT, is passed through unchanged.
  int Write(const std::vector<uint8_t>& data, unsigned timeoutMs = 2000) {
    int transferred = 0;
    const int result = BulkWrite(handle.get(), endpoints.out, data, transferred, timeoutMs);
    return result == 0 && transferred != static_cast<int>(data.size()) ? LIBUSB_ERROR_IO : result;
  }
};

// Started as the bulk device, the bus lists the root hub beside it but not the mass-storage ids.
// The bed also records interface 0 as claimed, and the device sits on bus 1.
TEST(UmockBed, ListsTheBulkDeviceBesideTheHubWithItsBulkEndpoints) {
  UmockBed bed(Options(true));
  BulkSession session;
  ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
  const std::vector<UsbIds> listed = ListedIds(session.context.get());
  const auto has = [&](UsbIds ids) {
    return std::any_of(listed.begin(), listed.end(),
                       [&](UsbIds item) { return item.vendor == ids.vendor && item.product == ids.product; });
  };
  EXPECT_TRUE(has(kRootHubIds));
  EXPECT_FALSE(has(kMassStorageIds));
  EXPECT_EQ(session.endpoints.out, kBulkOutEndpoint);
  EXPECT_EQ(session.endpoints.in, kBulkInEndpoint);
  EXPECT_EQ(bed.ClaimedInterfaces(), std::set<uint32_t>{0});
  EXPECT_EQ(libusb_get_bus_number(libusb_get_device(session.handle.get())), 1);
}

// The info query is code 1 with length 0. The 24-byte answer carries code 1, byte 4 set to 1,
// length 16, and width, height, 0 and chip code as its payload. The firmware keeps exactly the one
// packet written.
TEST(UmockBed, AnswersTheInfoQueryOnBulkIn) {
  UmockBed bed(Options(true));
  BulkSession session;
  ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
  ASSERT_EQ(session.Write(CommandPacket(1, 0)), 0);
  std::vector<uint8_t> reply(24);
  ASSERT_EQ(BulkRead(session.handle.get(), session.endpoints.in, reply), 0);
  std::vector<uint8_t> expected = CommandPacket(1, 16, {kWidth, kHeight, 0, kChipCode});
  expected[4] = 1;
  EXPECT_EQ(reply, expected);
  EXPECT_EQ(bed.Firmware()->Packets(), std::vector<std::vector<uint8_t>>{CommandPacket(1, 0)});
}

// 320 * 240 * 3 / 2 = 115,200 bytes follow a 24-byte header, in chunks of 65,536 and 49,664, so
// the firmware's write sizes are {24, 65536, 49664}. The decoded picture has three bytes per pixel
// (230,400), and each byte may lie within two of 128.
TEST(UmockBed, FrameWrittenInChunksReachesTheScreen) {
  UmockBed bed(Options(true));
  BulkSession session;
  ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
  // YCbCr 4:2:0 semi-planar, mid grey with a neutral chroma: 115,200 bytes,
  // written as the program does, 65,536 bytes at most at a time.
  const uint32_t length = kWidth * kHeight * 3 / 2;
  std::vector<uint8_t> frame(length, 128);
  ASSERT_EQ(session.Write(CommandPacket(2, 16, {2, kWidth, kHeight, length})), 0);
  for (uint32_t offset = 0; offset < length; offset += 65536) {
    const uint32_t size = std::min<uint32_t>(65536, length - offset);
    ASSERT_EQ(session.Write(std::vector<uint8_t>(frame.begin() + offset, frame.begin() + offset + size)), 0);
  }
  auto firmware = bed.Firmware();
  EXPECT_EQ(firmware->WriteSizes(), (std::vector<uint32_t>{24, 65536, length - 65536}));
  EXPECT_EQ(firmware->FramesShown(), 1u);
  EXPECT_EQ(firmware->BadHeaders() + firmware->BadFrames(), 0u);
  const std::vector<uint8_t> picture = firmware->Picture();
  ASSERT_EQ(picture.size(), static_cast<size_t>(kWidth * kHeight * 3));
  EXPECT_TRUE(std::all_of(picture.begin(), picture.end(), [](uint8_t byte) { return byte >= 126 && byte <= 130; }));
}

// The session lives in its own block, so its handle and context are closed before the wait for the
// disk begins. The later listing needs a new libusb context, since the session's context went with
// it.
TEST(UmockBed, CommandBackToMassStorageSwapsTheBulkDeviceForTheDisk) {
  UmockBed bed(Options(true));
  {
    BulkSession session;
    ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
    ASSERT_EQ(session.Write(DeviceCommand(0x50)), 0);
  }
  ASSERT_TRUE(WaitUntil([&] { return bed.Shows() == BedShows::Disk; }));
  EXPECT_EQ(bed.Firmware()->Commands(), std::vector<uint8_t>{0x50});
  // The disk that replaces the bulk device must report itself as removable in sysfs.
  std::ifstream removable("/sys/block/sdb/removable");
  int flag = 0;
  EXPECT_TRUE(removable >> flag);
  EXPECT_EQ(flag, 1);
  auto context = OpenLibusb();
  const std::vector<UsbIds> listed = ListedIds(context.get());
  EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](UsbIds ids) {
    return ids.vendor == kMassStorageIds.vendor && ids.product == kMassStorageIds.product;
  }));
}

// Starting as the disk, the walk goes up from the canonical block path until a directory with
// idProduct appears, which is the USB device. It stops at the root if there is none, and the ids
// read there must be the mass-storage pair.
TEST(UmockBed, DiskSitsUnderTheMassStorageUsbDevice) {
  UmockBed bed(Options(false));
  const std::filesystem::path disk = std::filesystem::canonical("/sys/block/sdb");
  std::filesystem::path usb = disk;
  while (!usb.empty() && usb != usb.root_path() && !std::filesystem::exists(usb / "idProduct")) usb = usb.parent_path();
  std::ifstream vendor(usb / "idVendor"), product(usb / "idProduct");
  std::string vendorText, productText;
  vendor >> vendorText;
  product >> productText;
  EXPECT_EQ(vendorText + ":" + productText, "1de1:1101");
  struct stat info{};
  ASSERT_EQ(::stat(kDiskNode, &info), 0);
  EXPECT_TRUE(S_ISBLK(info.st_mode));
}

// One SG_IO case: `dataIn` bytes are asked for, and `status` is the expected SCSI status. The two
// rejected cases expect status 2 with sense key 5.
struct SgCase {
  const char* name;
  std::array<uint8_t, 16> cdb;
  unsigned dataIn;
  uint8_t status;
  std::string data;  // expected data, when the command returns some
  uint8_t senseKey;  // 0: no sense
};

class SgCommands : public testing::TestWithParam<SgCase> {};

TEST_P(SgCommands, DiskAnswersAsTheFirmware) {
  const SgCase& c = GetParam();
  UmockBed bed(Options(false));
  const SgResult result = SendSg(kDiskNode, c.cdb, c.dataIn, 2000);
  ASSERT_EQ(result.ioctlResult, 0) << strerror(result.error);
  EXPECT_EQ(result.header.status, c.status);
  EXPECT_EQ(result.header.host_status, 0);
  // The expected text is padded with NULs to `dataIn`: "1de1:1101" is nine characters plus fifteen
  // zeros in the 24-byte case.
  if (!c.data.empty()) {
    std::string expected = c.data;
    expected.resize(c.dataIn, '\0');
    EXPECT_EQ(std::string(result.data.begin(), result.data.end()), expected);
    // The firmware returns at most 16 bytes, so the residue is what is left of the request: 24
    // asked gives 8, while 4 asked gives 0.
    EXPECT_EQ(result.header.resid, static_cast<int>(c.dataIn) - std::min<int>(16, static_cast<int>(c.dataIn)));
  }
  // The sense key is the low nibble of byte 2 in fixed-format sense data, so at least three sense
  // bytes must have been written.
  if (c.senseKey != 0) {
    ASSERT_GE(result.header.sb_len_wr, 3);
    EXPECT_EQ(result.sense[2] & 0x0F, c.senseKey);
  } else {
    EXPECT_EQ(result.header.sb_len_wr, 0);
  }
}

// The identity read in full, the same read cut to a four-byte buffer, an INQUIRY the firmware
// refuses, and the identity command with no data phase, which is also refused. Each case is named
// for gtest by its `name`.
INSTANTIATE_TEST_SUITE_P(
    UmockBed, SgCommands,
    testing::Values(SgCase{"identity", Cdb({0xCC}), 24, 0, "1de1:1101", 0},
                    SgCase{"identity_short_buffer", Cdb({0xCC}), 4, 0, "1de1", 0},
                    SgCase{"inquiry_rejected", Cdb({0x12, 0, 0, 0, 36}), 36, 2, "", 5},
                    SgCase{"identity_without_data_phase", Cdb({0xCC}), 0, 2, "", 5}),
    [](const testing::TestParamInfo<SgCase>& param) { return param.param.name; });

// The arrival callback is registered before the switch command is sent, so the bulk device's
// arrival cannot be missed. libusb only runs callbacks while events are being handled, so the wait
// predicate pumps them in 10 ms slices. The callback counts through its user-data pointer and
// returns 0 to stay registered.
TEST(UmockBed, SwitchCommandBringsTheBulkDeviceThroughHotplug) {
  UmockBed bed(Options(false));
  auto context = OpenLibusb();
  ASSERT_TRUE(libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG));
  int arrivals = 0;
  libusb_hotplug_callback_handle callback = 0;
  const auto arrived = [](libusb_context*, libusb_device*, libusb_hotplug_event, void* count) {
    ++*static_cast<int*>(count);
    return 0;
  };
  ASSERT_EQ(libusb_hotplug_register_callback(context.get(), LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, 0,
                                             kMiniMonitorIds.vendor, kMiniMonitorIds.product,
                                             LIBUSB_HOTPLUG_MATCH_ANY, arrived, &arrivals, &callback),
            0);
  // Sent with no data phase; the switch succeeds with status 0, after which sdb leaves and exactly
  // one arrival and one switch command are counted.
  const SgResult result = SendSg(kDiskNode, Cdb({0xFF, 0x02}), 0, 2000);
  ASSERT_EQ(result.ioctlResult, 0);
  EXPECT_EQ(result.header.status, 0);
  EXPECT_TRUE(WaitUntil([&] {
    timeval tick{0, 10000};
    libusb_handle_events_timeout_completed(context.get(), &tick, nullptr);
    return arrivals > 0;
  }));
  EXPECT_EQ(arrivals, 1);
  EXPECT_FALSE(std::filesystem::exists("/sys/block/sdb"));
  EXPECT_EQ(bed.SwitchCommands(), 1u);
  libusb_hotplug_deregister_callback(context.get(), callback);
  BulkSession session;
  EXPECT_NE(session.handle, nullptr);
}

// The helper thread unplugs only after the firmware holds a queued transfer, so the unplug hits a
// read already pending and not one yet to start. The thread is joined before the results are
// checked.
TEST(UmockBed, UnplugEndsAPendingReadAndLaterWrites) {
  UmockBed bed(Options(true));
  BulkSession session;
  ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
  std::thread puller([&] {
    WaitUntil([&] { return bed.Firmware()->WaitingTransfers() > 0; });
    bed.Unplug();
  });
  std::vector<uint8_t> reply(24);
  // Nothing was asked, so the read waits for the device until it leaves.
  const int read = BulkRead(session.handle.get(), session.endpoints.in, reply, 5000);
  puller.join();
  EXPECT_EQ(read, LIBUSB_ERROR_NO_DEVICE);
  EXPECT_EQ(session.Write(CommandPacket(1, 0)), LIBUSB_ERROR_NO_DEVICE);
  EXPECT_EQ(bed.Shows(), BedShows::Nothing);
  EXPECT_FALSE(std::filesystem::exists("/sys/bus/usb/devices/1-1"));
}

// Replug(false) brings back the disk, whose identity starts with '1'. Replug(true) then gives a
// bulk node different from the first one, and a new session can still write the info query.
TEST(UmockBed, ReplugInEitherPersonalityShowsAFreshDevice) {
  UmockBed bed(Options(true));
  const std::string firstNode = bed.BulkNode();
  bed.Replug(false);
  EXPECT_EQ(bed.Shows(), BedShows::Disk);
  EXPECT_EQ(SendSg(kDiskNode, Cdb({0xCC}), 16, 2000).data[0], '1');
  bed.Replug(true);
  EXPECT_NE(bed.BulkNode(), firstNode);  // a new device number, as the kernel gives
  BulkSession session;
  ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
  EXPECT_EQ(session.Write(CommandPacket(1, 0)), 0);
}

// Each check runs in a child that stays root but has lost the file override, and the child exits 0
// only on the expected refusal. libusb must report LIBUSB_ERROR_ACCESS for the bulk device; after
// Replug(false), opening the disk node must fail with EACCES.
TEST(UmockBed, DeniedNodesRefuseAProcessWithoutOverride) {
  UmockBed bed(Options(true));
  bed.DenyAccess();
  EXPECT_EQ(RunWithoutFileOverride([] {
              auto context = OpenLibusb();
              int error = 0;
              OpenDevice(context.get(), kMiniMonitorIds, error);
              return error == LIBUSB_ERROR_ACCESS ? 0 : 1;
            }),
            0);
  bed.Replug(false);
  EXPECT_EQ(RunWithoutFileOverride([] {
              const int fd = ::open(kDiskNode, O_RDWR);
              return fd < 0 && errno == EACCES ? 0 : 1;
            }),
            0);
}

// The descriptor is opened before the unplug and kept across it. errno is saved before close() so
// that close cannot overwrite it, and the ioctl on the departed disk must fail with ENODEV.
TEST(UmockBed, DiskHandleKeptAcrossTheDeparturesGetsNoDevice) {
  UmockBed bed(Options(false));
  const int fd = ::open(kDiskNode, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << strerror(errno);
  bed.Unplug();
  int version = 0;
  const int result = ::ioctl(fd, SG_GET_VERSION_NUM, &version);
  const int error = errno;
  ::close(fd);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, ENODEV);
  EXPECT_NE(::access(kDiskNode, F_OK), 0);
  // The next disk at the same node is served by its own firmware.
  bed.Replug(false);
  EXPECT_EQ(SendSg(kDiskNode, Cdb({0xCC}), 16, 2000).data[0], '1');
}

// Once the bed is silenced, a 200 ms write and a 200 ms read both run out with
// LIBUSB_ERROR_TIMEOUT, and the firmware records no packet. On the disk, the ioctl itself returns
// 0 while the host status reports the timeout and all 16 data bytes stay zero.
TEST(UmockBed, SilentDeviceLetsTransfersRunIntoTheirLimits) {
  UmockBed bed(Options(true));
  bed.Silence();
  BulkSession session;
  ASSERT_NE(session.handle, nullptr) << libusb_error_name(session.openResult);
  EXPECT_EQ(session.Write(CommandPacket(1, 0), 200), LIBUSB_ERROR_TIMEOUT);
  std::vector<uint8_t> reply(24);
  EXPECT_EQ(BulkRead(session.handle.get(), session.endpoints.in, reply, 200), LIBUSB_ERROR_TIMEOUT);
  EXPECT_TRUE(bed.Firmware()->Packets().empty());

  bed.Replug(false);
  const SgResult result = SendSg(kDiskNode, Cdb({0xCC}), 16, 200);
  ASSERT_EQ(result.ioctlResult, 0);
  EXPECT_EQ(result.header.host_status, 0x03);  // DID_TIME_OUT
  EXPECT_EQ(result.data, std::vector<uint8_t>(16, 0));
}

}  // namespace
}  // namespace vexa::bed
