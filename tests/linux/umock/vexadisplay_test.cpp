// The real vexadisplay program, started as a child process on an Xvfb screen
// showing a known picture, driving the emulated device: switch, stream,
// return to mass storage, recovery after a replug, and its one-line answers
// to what it can't mend. Every wait is bounded; nothing is timed.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "area_scale.h"
#include "bed_client.h"
#include "child_process.h"
#include "png_file.h"
#include "psnr.h"
#include "umock_bed.h"
#include "x_desktop.h"

namespace vexa::bed {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The shared screen size, which must match the desktop picture, and the lowest PSNR in decibels
// accepted between the screen and the firmware's decoded picture.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr double kMinPsnr = 30.0;
// Far above what any step takes; only a hang reaches them.
constexpr milliseconds kStepLimit = seconds(20);
constexpr milliseconds kExitLimit = seconds(15);

// The exact lines the program writes, compared in full against its error or output stream.
constexpr char kNoDeviceLine[] =
    "vexadisplay: no device found: neither the mini-monitor (USB 1de1:5501) nor a disk answering 1de1:1101\n";
constexpr char kGoneLine[] = "the device is gone; waiting for it\n";
constexpr char kBackLine[] = "sent the device back to mass storage\n";

// One X server, with the desktop picture on its root window, for all the
// program's tests: the picture stays as painted, so it is shared.
struct PaintedDesktop {
  // `painted` is true only if the PNG reads, is 1920x1080 and was painted onto the root window;
  // SetUp fails every test otherwise.
  Bgr888Image picture;
  XDesktop desktop{kScreenWidth, kScreenHeight};
  bool painted = false;

  PaintedDesktop() {
    painted = ReadPngBgr(VEXA_SHARED_DATA "/desktop-1920x1080.png", picture) && picture.width == kScreenWidth &&
              picture.height == kScreenHeight && desktop.Paint(picture);
  }
};

// Built on first use and kept for the whole run, so one X server serves all tests.
PaintedDesktop& Desktop() {
  static PaintedDesktop desktop;
  return desktop;
}

// A display nobody serves: the number is checked to have no server.
std::string DisplayWithoutServer() {
  // Probing starts at 900 plus the pid modulo 100 (pid 12345 begins at :945) and counts up until a
  // connection fails. xcb_connect always returns an object, which must be released with
  // xcb_disconnect whether or not it connected.
  for (int number = 900 + ::getpid() % 100;; ++number) {
    const std::string display = ":" + std::to_string(number);
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool nobody = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (nobody) return display;
  }
}

// The default firmware is 800x480 with chip code 0, and both arrival delays are set to 100 ms.
BedOptions Device(bool miniMonitor, int32_t width = 800, int32_t height = 480, uint32_t chipCode = 0) {
  BedOptions options;
  options.firmware.width = width;
  options.firmware.height = height;
  options.firmware.chipCode = chipCode;
  options.firmware.startInMiniMonitor = miniMonitor;
  options.bulkArrival = milliseconds(100);
  options.diskArrival = milliseconds(100);
  return options;
}

// The program on the shared desktop (or the given DISPLAY); it inherits
// the testbed through UMOCKDEV_DIR and the preload library.
std::unique_ptr<ChildProcess> StartProgram(std::vector<std::string> arguments,
                                           std::optional<std::string> display = std::nullopt,
                                           bool withoutFileOverride = false) {
  ChildOptions options;
  options.arguments = std::move(arguments);
  // The given display, or else the shared desktop's.
  options.environment["DISPLAY"] = display ? display : std::optional<std::string>(Desktop().desktop.Display());
  options.withoutFileOverride = withoutFileOverride;
  return std::make_unique<ChildProcess>(VEXADISPLAY_PROGRAM, options);
}

// For an 800x480 device with "JPEG" this reads "streaming to the 800x480 mini-monitor at <bulk
// node> (JPEG)", followed by a newline.
std::string StreamingLine(const UmockBed& bed, const char* format) {
  const auto firmware = bed.Firmware();
  const sim::SimUsbDeviceConfig& config = firmware->Config();
  return "streaming to the " + std::to_string(config.width) + "x" + std::to_string(config.height) +
         " mini-monitor at " + bed.BulkNode() + " (" + format + ")\n";
}

// Frames the device plugged in now has shown reach `count`.
bool FramesReach(const UmockBed& bed, uint32_t count) {
  // Bed::Firmware() is asked again on each poll, so after a replug the count comes from the device
  // now plugged in.
  return WaitUntil([&] { return bed.Firmware()->FramesShown() >= count; }, kStepLimit);
}

// A part of the screen; an empty one is all of it.
struct ScreenPart {
  // Width 0 marks the whole screen.
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Empty() const { return width == 0; }
};

// Each row starts at byte 3 * (y * width + x). For 960x540 at 640,360 on a 1920-wide picture, that
// is 3 * (360 * 1920 + 640) = 2,075,520. The region must lie inside the image.
Bgr888Image Crop(const Bgr888Image& image, const ScreenPart& region) {
  if (region.Empty()) return image;
  Bgr888Image part{region.width, region.height, {}};
  for (int y = region.y; y < region.y + region.height; ++y) {
    const auto row = image.pixels.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * image.width + region.x);
    part.pixels.insert(part.pixels.end(), row, row + 3 * region.width);
  }
  return part;
}

// What the device's firmware decoded last, against the screen (or its
// region) scaled to the device's size.
double PictureQuality(const UmockBed& bed, const ScreenPart& region = {}) {
  // The cropped screen is area-scaled to the firmware's size before comparison; in jpeg_region,
  // 960x540 becomes 480x272.
  const auto firmware = bed.Firmware();
  const sim::SimUsbDeviceConfig& config = firmware->Config();
  const Bgr888Image source = Crop(Desktop().picture, region);
  return PicturePsnr(firmware->Picture(),
                     AreaScaleBgr(source.pixels, source.width, source.height, config.width, config.height));
}

// The highest frame rate the --print-fps lines report so far.
double BestPrintedFps(const std::string& output) {
  // Only lines starting with "fps: " count, and the rest of the line is parsed as a number: "fps:
  // 29.5" gives 29.5. The result is 0 when no such line has appeared yet.
  std::istringstream lines(output);
  double best = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("fps: ", 0) == 0) best = std::max(best, std::stod(line.substr(5)));
  }
  return best;
}

class VexadisplayTest : public testing::Test {
 protected:
  // Every test needs the shared X server running and the picture painted on it; otherwise the test
  // stops here with Xvfb's log.
  void SetUp() override {
    ASSERT_TRUE(Desktop().desktop.Running()) << "Xvfb did not start:\n" << Desktop().desktop.Log();
    ASSERT_TRUE(Desktop().painted) << "the desktop picture is not on the screen";
  }

  // SIGTERM ends the program with exit code 0, the device back in mass storage.
  void StopAndExpectDisk(ChildProcess& program, UmockBed& bed) {
    // The exit code, the back-to-mass-storage line, the disk returning in sysfs and 0x50 as the
    // firmware's only command are all checked.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitExit(kExitLimit), 0) << program.Errors();
    EXPECT_NE(program.Output().find(kBackLine), std::string::npos) << program.Output();
    EXPECT_TRUE(WaitUntil([&] { return bed.Shows() == BedShows::Disk; }, kStepLimit));
    EXPECT_TRUE(std::filesystem::exists(std::string("/sys/block/") + kDiskName));
    EXPECT_EQ(bed.Firmware()->Commands(), std::vector<uint8_t>{0x50});
  }
};

// The device's size and chip code, the --format argument and optional region, the format number
// expected in the frame headers, and the name in the streaming line.
struct StreamCase {
  const char* name;
  std::string format;
  int32_t width;
  int32_t height;
  uint32_t chipCode;
  ScreenPart region;
  int32_t frameFormat;  // in the frame headers
  const char* formatName;
};

class StreamTest : public VexadisplayTest, public testing::WithParamInterface<StreamCase> {};

// The device starts as a disk. The program must announce the switch, the bulk device must appear,
// the streaming line must name the format, and three frames must arrive. The last header must then
// match the case, no malformed or stray write may have been counted, and the picture must reach
// kMinPsnr.
TEST_P(StreamTest, SwitchesStreamsTheScreenAndGoesBackToMassStorage) {
  const StreamCase& c = GetParam();
  UmockBed bed(Device(false, c.width, c.height, c.chipCode));
  std::vector<std::string> arguments{"--format", c.format, "--print-fps"};
  if (!c.region.Empty()) {
    arguments.insert(arguments.end(),
                     {"--region", std::to_string(c.region.width) + "x" + std::to_string(c.region.height) + "+" +
                                      std::to_string(c.region.x) + "+" + std::to_string(c.region.y)});
  }
  auto program = StartProgram(arguments);
  ASSERT_TRUE(program->WaitForOutput("switching /dev/sdb to mini-monitor mode\n", kStepLimit))
      << program->Output() << program->Errors();
  ASSERT_TRUE(WaitUntil([&] { return bed.Shows() == BedShows::BulkDevice; }, kStepLimit));
  ASSERT_TRUE(program->WaitForOutput(StreamingLine(bed, c.formatName), kStepLimit))
      << program->Output() << program->Errors();
  ASSERT_TRUE(FramesReach(bed, 3)) << program->Errors();
  EXPECT_EQ(bed.SwitchCommands(), 1u);

  const auto firmware = bed.Firmware();
  ASSERT_TRUE(firmware->LastHeader().has_value());
  EXPECT_EQ(firmware->LastHeader()->format, c.frameFormat);
  EXPECT_EQ(firmware->LastHeader()->width, c.width);
  EXPECT_EQ(firmware->LastHeader()->height, c.height);
  EXPECT_EQ(firmware->BadHeaders() + firmware->BadFrames() + firmware->StrayWrites(), 0u);
  EXPECT_GE(PictureQuality(bed, c.region), kMinPsnr);
  EXPECT_TRUE(WaitUntil([&] { return BestPrintedFps(program->Output()) > 0; }, kStepLimit)) << program->Output();

  StopAndExpectDisk(*program, bed);
}

// With chip code 0 the yuv format streams 4:2:2 as frame format 3; with chip code 4 it streams
// 4:2:0 as frame format 2. The region case sends 960x540 at 640,360 to a 480x272 device.
INSTANTIATE_TEST_SUITE_P(
    Vexadisplay, StreamTest,
    testing::Values(StreamCase{"jpeg", "jpeg", 800, 480, 0, {}, 1, "JPEG"},
                    StreamCase{"yuv_422_wide_first_chip", "yuv", 800, 480, 0, {}, 3, "YCbCr 4:2:2"},
                    StreamCase{"yuv_420_other_chip", "yuv", 800, 480, 4, {}, 2, "YCbCr 4:2:0"},
                    StreamCase{"jpeg_region", "jpeg", 480, 272, 0, {640, 360, 960, 540}, 1, "JPEG"}),
    [](const testing::TestParamInfo<StreamCase>& param) { return param.param.name; });

// The personality the device is plugged in with.
struct Personality {
  const char* name;
  bool miniMonitor;
};

// Shared by the recovery, denial and silence suites; PersonalityName gives each case its name.
const auto kBothPersonalities = testing::Values(Personality{"mini_monitor", true}, Personality{"mass_storage", false});

std::string PersonalityName(const testing::TestParamInfo<Personality>& param) { return param.param.name; }

class RecoveryTest : public VexadisplayTest, public testing::WithParamInterface<Personality> {};

// The parameter is the personality the device comes back in.
TEST_P(RecoveryTest, StreamsAgainAfterUnplugAndReplugWithoutARestart) {
  const bool replugAsMiniMonitor = GetParam().miniMonitor;
  UmockBed bed(Device(false));
  auto program = StartProgram({});
  ASSERT_TRUE(program->WaitForOutput("streaming to ", kStepLimit)) << program->Output() << program->Errors();
  ASSERT_TRUE(FramesReach(bed, 2));

  bed.Unplug();
  ASSERT_TRUE(program->WaitForOutput(kGoneLine, kStepLimit)) << program->Output() << program->Errors();
  bed.Replug(replugAsMiniMonitor);
  ASSERT_TRUE(WaitUntil([&] { return bed.Shows() == BedShows::BulkDevice; }, kStepLimit));
  ASSERT_TRUE(program->WaitForOutput(StreamingLine(bed, "JPEG"), kStepLimit)) << program->Output() << program->Errors();
  ASSERT_TRUE(FramesReach(bed, 2)) << program->Errors();
  // Coming back as the mini-monitor needs no switch, so the count stays at 1. Coming back as a
  // disk needs a second one.
  EXPECT_EQ(bed.SwitchCommands(), replugAsMiniMonitor ? 1u : 2u);
  EXPECT_GE(PictureQuality(bed), kMinPsnr);
  // One streaming line before the unplug and one after.
  EXPECT_EQ(Occurrences(program->Output(), "streaming to "), 2u);

  StopAndExpectDisk(*program, bed);
}

INSTANTIATE_TEST_SUITE_P(Vexadisplay, RecoveryTest, kBothPersonalities, PersonalityName);

class DeniedTest : public VexadisplayTest, public testing::WithParamInterface<Personality> {};

// The program runs without the file override, so the denied node refuses it and it exits with code
// 3. It must name the bulk node or the disk node and send nothing to the device.
TEST_P(DeniedTest, NamesTheUdevRuleAndExits) {
  UmockBed bed(Device(GetParam().miniMonitor));
  bed.DenyAccess();
  const std::string node = GetParam().miniMonitor ? bed.BulkNode() : kDiskNode;
  auto program = StartProgram({}, std::nullopt, true);
  EXPECT_EQ(program->WaitExit(kExitLimit), 3);
  EXPECT_EQ(program->Errors(), "vexadisplay: no permission to open " + node +
                                   "; install the udev rule /etc/udev/rules.d/70-vexadisplay.rules (see README) "
                                   "and plug the device in again\n");
  EXPECT_EQ(bed.SwitchCommands(), 0u);
  EXPECT_TRUE(bed.Firmware()->Packets().empty());
}

INSTANTIATE_TEST_SUITE_P(Vexadisplay, DeniedTest, kBothPersonalities, PersonalityName);

class SilentTest : public VexadisplayTest, public testing::WithParamInterface<Personality> {};

// Each request runs into its time limit; the program gives up with its line.
TEST_P(SilentTest, DeviceThatNeverAnswersGetsItsLineWithoutAHang) {
  UmockBed bed(Device(GetParam().miniMonitor));
  bed.Silence();
  auto program = StartProgram({});
  if (GetParam().miniMonitor) {
    EXPECT_EQ(program->WaitExit(seconds(60)), 5);
    EXPECT_EQ(program->Errors(), "vexadisplay: the mini-monitor at " + bed.BulkNode() + " does not answer\n");
  } else {
    // A disk that gives no identity is not known to be the device.
    EXPECT_EQ(program->WaitExit(seconds(60)), 2);
    EXPECT_EQ(program->Errors(), kNoDeviceLine);
    EXPECT_EQ(bed.SwitchCommands(), 0u);
  }
  EXPECT_EQ(bed.Firmware()->FramesShown(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Vexadisplay, SilentTest, kBothPersonalities, PersonalityName);

// After the bed goes silent the program must report the device gone and still exit 0 on SIGTERM.
TEST_F(VexadisplayTest, DeviceFallingSilentWhileStreamingStillStopsOnSigterm) {
  UmockBed bed(Device(true));
  auto program = StartProgram({});
  ASSERT_TRUE(program->WaitForOutput("streaming to ", kStepLimit)) << program->Output() << program->Errors();
  ASSERT_TRUE(FramesReach(bed, 2));
  bed.Silence();
  // The frames it no longer takes end the stream; the program looks for it again.
  ASSERT_TRUE(program->WaitForOutput(kGoneLine, kStepLimit)) << program->Output() << program->Errors();
  program->Signal(SIGTERM);
  EXPECT_EQ(program->WaitExit(kExitLimit), 0) << program->Errors();
}

// With nothing plugged in, the program exits with code 2 and the no-device line.
TEST_F(VexadisplayTest, NoDeviceGetsItsLine) {
  UmockBed bed(Device(false));
  bed.Unplug();
  auto program = StartProgram({});
  EXPECT_EQ(program->WaitExit(kExitLimit), 2);
  EXPECT_EQ(program->Errors(), kNoDeviceLine);
}

// With --wait the program announces the wait instead of exiting, and streams once the disk is
// plugged back in.
TEST_F(VexadisplayTest, WaitsForADeviceNotYetPluggedIn) {
  UmockBed bed(Device(false));
  bed.Unplug();
  auto program = StartProgram({"--wait"});
  ASSERT_TRUE(program->WaitForOutput("waiting for the device\n", kStepLimit)) << program->Errors();
  bed.Replug(false);
  ASSERT_TRUE(FramesReach(bed, 2)) << program->Output() << program->Errors();
  StopAndExpectDisk(*program, bed);
}

struct NoScreenCase {
  const char* name;
  bool displaySet;
};

class NoScreenTest : public VexadisplayTest, public testing::WithParamInterface<NoScreenCase> {};

// Whether DISPLAY names a server-less display or is removed, the program exits with code 4 and
// quotes the display, which is empty when unset. It sends no switch command.
TEST_P(NoScreenTest, NamesTheDisplayAndLeavesTheDeviceAlone) {
  UmockBed bed(Device(false));
  const std::optional<std::string> display =
      GetParam().displaySet ? std::optional<std::string>(DisplayWithoutServer()) : std::nullopt;
  ChildOptions options;
  options.environment["DISPLAY"] = display;
  ChildProcess program(VEXADISPLAY_PROGRAM, options);
  EXPECT_EQ(program.WaitExit(kExitLimit), 4);
  EXPECT_EQ(program.Errors(), "vexadisplay: no X server: can't open display '" + display.value_or("") + "'\n");
  EXPECT_EQ(bed.SwitchCommands(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Vexadisplay, NoScreenTest,
                         testing::Values(NoScreenCase{"display_without_server", true},
                                         NoScreenCase{"display_unset", false}),
                         [](const testing::TestParamInfo<NoScreenCase>& param) { return param.param.name; });

// The test gets its own 640x480 server so that stopping it leaves the shared desktop running. The
// device starts as the mini-monitor and must be sent back to mass storage.
TEST_F(VexadisplayTest, XServerGoingAwayEndsWithItsLineAndTheDeviceBackOnDisk) {
  XDesktop own(640, 480);
  ASSERT_TRUE(own.Running()) << own.Log();
  UmockBed bed(Device(true, 320, 240));
  auto program = StartProgram({}, own.Display());
  ASSERT_TRUE(program->WaitForOutput("streaming to ", kStepLimit)) << program->Output() << program->Errors();
  ASSERT_TRUE(FramesReach(bed, 2));
  own.Stop();
  EXPECT_EQ(program->WaitExit(kExitLimit), 4);
  EXPECT_EQ(program->Errors(), "vexadisplay: the X server went away\n");
  EXPECT_TRUE(WaitUntil([&] { return bed.Shows() == BedShows::Disk; }, kStepLimit));
  EXPECT_EQ(bed.Firmware()->Commands(), std::vector<uint8_t>{0x50});
}

enum class Plugged { Nothing, MiniMonitor, MassStorage };

struct ListCase {
  const char* name;
  Plugged plugged;
  bool denied;
};

class ListTest : public VexadisplayTest, public testing::WithParamInterface<ListCase> {};

// --list prints one line for the device, in the personality it is plugged in with, with "  (no
// permission)" added when access is denied, and exits 0. It sends neither a switch nor a packet.
TEST_P(ListTest, ShowsTheDeviceInItsPersonalityAndTouchesNothing) {
  const ListCase& c = GetParam();
  UmockBed bed(Device(c.plugged == Plugged::MiniMonitor));
  if (c.plugged == Plugged::Nothing) bed.Unplug();
  if (c.denied) bed.DenyAccess();
  auto program = StartProgram({"--list"}, std::nullopt, c.denied);
  EXPECT_EQ(program->WaitExit(kExitLimit), 0);
  const std::string note = c.denied ? "  (no permission)\n" : "\n";
  const std::string expected = c.plugged == Plugged::Nothing       ? std::string("no device\n")
                               : c.plugged == Plugged::MiniMonitor ? "mini-monitor  " + bed.BulkNode() + note
                                                                   : std::string("mass storage  ") + kDiskNode + note;
  EXPECT_EQ(program->Output(), expected);
  EXPECT_EQ(program->Errors(), "");
  EXPECT_EQ(bed.SwitchCommands(), 0u);
  EXPECT_TRUE(bed.Firmware()->Packets().empty());
}

// The denied cases also run without the file override, so the refusal applies to the child.
INSTANTIATE_TEST_SUITE_P(Vexadisplay, ListTest,
                         testing::Values(ListCase{"mini_monitor", Plugged::MiniMonitor, false},
                                         ListCase{"mass_storage", Plugged::MassStorage, false},
                                         ListCase{"mini_monitor_denied", Plugged::MiniMonitor, true},
                                         ListCase{"mass_storage_denied", Plugged::MassStorage, true},
                                         ListCase{"nothing", Plugged::Nothing, false}),
                         [](const testing::TestParamInfo<ListCase>& param) { return param.param.name; });

}  // namespace
}  // namespace vexa::bed
