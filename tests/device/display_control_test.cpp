/*
 * Tests DisplayControl on a simulated PC. Attaching or detaching writes an Attach.ToDesktop flag
 * under a hardware-profile service key, then applies a stored display change and a dynamic one.
 * The shared displayMode atomic picks the target: -1, 0 and 1 use the mirror display, while 2 uses
 * the virtual display with a position and frequency. Registry failures stop before any display
 * change, but display-change results are only logged. Free tests cover the helpers that name a
 * change result and derive the DEVICE subkey from a registry path.
 */
#include "device/display_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_pc.h"

namespace vexa {
namespace {

// Prefix of every flag key the tests expect. The service name and the DEVICE subkey are appended
// to it.
const std::string kServices =
    "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Services\\";

class DisplayControlTest : public testing::Test {
 protected:
  // Builds a new control on each call, passing the simulated display twice along with the
  // registry, console and message boxes and the shared displayMode. windows64 picks the 64-bit
  // mirror service key.
  DisplayControl Control(bool windows64 = false) {
    return DisplayControl({pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes}, displayMode, windows64);
  }
  // Collects the key path and value of each registry write, in order, and checks that every write
  // targets Attach.ToDesktop. This lets tests compare the sequence of flag values.
  std::vector<std::pair<std::string, uint32_t>> AttachWrites() const {
    std::vector<std::pair<std::string, uint32_t>> writes;
    for (const auto& w : pc.registry.Writes()) {
      EXPECT_EQ(w.valueName, "Attach.ToDesktop");
      writes.emplace_back(w.keyPath, w.value);
    }
    return writes;
  }

  sim::SimPc pc;
  // Read by every DisplayControl the fixture builds. Tests set it before calling to choose the
  // display.
  std::atomic<int32_t> displayMode{0};
};

// For each mirror mode, attaching writes the flag once. It then changes DISPLAYV1 twice, first
// with kCdsUpdateRegistry and then with flags 0, using identical modes.
TEST_F(DisplayControlTest, MirrorModesAttachTheMirrorDisplay) {
  pc.display.Find("Vexa Display Mirror")->registrySettings.positionX = 33;
  for (const int32_t mode : {-1, 0, 1}) {
    displayMode = mode;
    // The counts are taken before the call so that each iteration checks only its own writes and
    // changes.
    const size_t changesBefore = pc.display.Changes().size();
    const size_t writesBefore = pc.registry.Writes().size();
    ASSERT_EQ(Control().AttachDisplayDevice(1, 1280, 720), 1) << mode;

    const std::string key = kServices + "auxdispproduct\\DEVICE0";
    ASSERT_EQ(pc.registry.Writes().size(), writesBefore + 1) << mode;
    EXPECT_EQ(pc.registry.Writes().back().keyPath, key);
    EXPECT_EQ(pc.registry.Writes().back().value, 1u);
    EXPECT_EQ(pc.registry.Dword(key, "Attach.ToDesktop"), 1u);

    const auto& changes = pc.display.Changes();
    ASSERT_EQ(changes.size(), changesBefore + 2) << mode;
    const sim::ModeChange& stored = changes[changesBefore];
    const sim::ModeChange& dynamic = changes[changesBefore + 1];
    EXPECT_EQ(stored.deviceName, "\\\\.\\DISPLAYV1");
    EXPECT_EQ(stored.flags, kCdsUpdateRegistry);
    EXPECT_EQ(dynamic.flags, 0u);
    EXPECT_EQ(stored.mode, dynamic.mode);
    EXPECT_EQ(stored.mode.size, 156);
    EXPECT_EQ(stored.mode.fields, 0x1C0000u);
    EXPECT_EQ(stored.mode.pelsWidth, 1280u);
    EXPECT_EQ(stored.mode.pelsHeight, 720u);
    EXPECT_EQ(stored.mode.bitsPerPel, 32u);
    EXPECT_EQ(stored.mode.positionX, 33);  // kept from the registry settings
  }
  // Repeated attaches across the three modes leave the mirror attached.
  EXPECT_TRUE(pc.display.Find("Vexa Display Mirror")->attached);
}

TEST_F(DisplayControlTest, SixtyFourBitWindowsUsesTheMirr64ServiceKey) {
  ASSERT_EQ(Control(true).AttachDisplayDevice(1, 640, 480), 1);
  // With windows64 set, the mirror's service name gains "mirr64", and the subkey is still DEVICE0.
  EXPECT_EQ(pc.registry.Writes().at(0).keyPath, kServices + "auxdispproductmirr64\\DEVICE0");
}

// Mode 2 uses the same service key on both bitnesses. Each pass uses a fresh PC so that only its
// first write and change are examined.
TEST_F(DisplayControlTest, ExtensionAttachesTheVirtualDisplayWithPosition) {
  displayMode = 2;
  for (const bool windows64 : {false, true}) {
    sim::SimPc freshPc;
    DisplayControl control({freshPc.display, freshPc.display, freshPc.registry, freshPc.console, freshPc.messageBoxes},
                           displayMode, windows64);
    ASSERT_EQ(control.AttachDisplayDevice(1, 800, 480), 1);
    // Its key path has no "\DEVICE" part, so the subkey falls back to DEVICE0.
    EXPECT_EQ(freshPc.registry.Writes().at(0).keyPath, kServices + "auxdispproductmirr\\DEVICE0");
    const sim::ModeChange& change = freshPc.display.Changes().at(0);
    EXPECT_EQ(change.deviceName, "\\\\.\\DISPLAY2");
    EXPECT_EQ(change.mode.fields, 0x7C0020u);
    // The caller passes only 800 by 480. The x position of 1920 and the 60 Hz frequency are not
    // among the call's arguments.
    EXPECT_EQ(change.mode.positionX, 1920);
    EXPECT_EQ(change.mode.displayFrequency, 60u);
    EXPECT_EQ(change.mode.pelsWidth, 800u);
  }
}

// Detaching writes the flag as 1 first, makes both display changes with a zeroed mode, and writes
// 0 last. Together with the attach this gives the writes 1, 1, 0.
TEST_F(DisplayControlTest, DetachSetsTheFlagFirstAndClearsItLastWithAZeroMode) {
  pc.display.Find("Vexa Display Mirror")->registrySettings.positionX = 33;
  ASSERT_EQ(Control().AttachDisplayDevice(1, 1280, 720), 1);
  ASSERT_EQ(Control().AttachDisplayDevice(0, 0, 0), 1);
  const std::string key = kServices + "auxdispproduct\\DEVICE0";
  EXPECT_EQ(AttachWrites(), (std::vector<std::pair<std::string, uint32_t>>{{key, 1}, {key, 1}, {key, 0}}));
  const auto& changes = pc.display.Changes();
  ASSERT_EQ(changes.size(), 4u);
  // A default DevMode with only size and the fields mask set. The detach changes must equal it, so
  // even the position of 33 kept on attach is dropped.
  DevMode zero;
  zero.size = 156;
  zero.fields = 0x1C0000;
  EXPECT_EQ(changes[2].mode, zero);
  EXPECT_EQ(changes[3].mode, zero);
  EXPECT_FALSE(pc.display.Find("Vexa Display Mirror")->attached);
  EXPECT_NE(pc.console.Text().find("--Install\n"), std::string::npos);
  EXPECT_NE(pc.console.Text().find("--Uninstall\n"), std::string::npos);

  // In mode 2 the zeroed detach mode carries the extension's fields mask instead.
  displayMode = 2;
  ASSERT_EQ(Control().AttachDisplayDevice(0, 0, 0), 1);
  zero.fields = 0x7C0020;
  EXPECT_EQ(pc.display.Changes().back().mode, zero);
}

TEST_F(DisplayControlTest, AFailedFinalWriteLeavesTheFlagSet) {
  // The first write succeeds and the second fails. Detach therefore returns 0 after both display
  // changes were made, and the flag is left at 1.
  pc.registry.FailDwordWritesAfter(1);
  EXPECT_EQ(Control().AttachDisplayDevice(0, 0, 0), 0);
  EXPECT_EQ(pc.registry.Dword(kServices + "auxdispproduct\\DEVICE0", "Attach.ToDesktop"), 1u);
  EXPECT_EQ(pc.display.Changes().size(), 2u);  // the display change was already made
  EXPECT_TRUE(pc.console.Contains("Can't set Attach.ToDesktop to 0x0\n"));
}

// Each failure point stops both attach and detach before any display change. The only report is a
// console line, with no message box.
TEST_F(DisplayControlTest, RegistryFailuresStopBeforeAnyDisplayChange) {
  struct Case {
    const char* name;
    std::string failedKey;
    bool failWrites;
    const char* line;
  };
  const Case cases[] = {
      {"service key", kServices + "auxdispproduct", false, "Can't access registry.\n"},
      {"device key", kServices + "auxdispproduct\\DEVICE0", false, "Can't access DEVICE# hardware profiles key.\n"},
      {"first flag", "", true, "Can't set Attach.ToDesktop to 0x1\n"},
  };
  for (const Case& c : cases) {
    sim::SimPc freshPc;
    // An empty failedKey means this case fails only the flag write.
    if (!c.failedKey.empty()) freshPc.registry.FailCreate(c.failedKey);
    if (c.failWrites) freshPc.registry.FailDwordWritesAfter(0);
    DisplayControl control({freshPc.display, freshPc.display, freshPc.registry, freshPc.console, freshPc.messageBoxes},
                           displayMode, false);
    for (const int attach : {1, 0}) {
      EXPECT_EQ(control.AttachDisplayDevice(attach, 640, 480), 0) << c.name;
    }
    EXPECT_TRUE(freshPc.console.Contains(c.line)) << c.name;
    EXPECT_TRUE(freshPc.display.Changes().empty()) << c.name;
    EXPECT_TRUE(freshPc.messageBoxes.Shown().empty()) << c.name;
  }
}

// A device string that differs only in case is not the mirror. Attach logs every device string it
// enumerated, shows a box with an empty title and writes nothing.
TEST_F(DisplayControlTest, DeviceStringsMatchExactlyIncludingCase) {
  sim::SimDisplayDevice lookalike = sim::MirrorDisplayDevice();
  lookalike.info.deviceString = "Vexa display mirror";
  pc.display.RemoveDevice("Vexa Display Mirror");
  pc.display.AddDevice(lookalike);
  EXPECT_EQ(Control().AttachDisplayDevice(1, 640, 480), 0);
  ASSERT_EQ(pc.messageBoxes.Shown().size(), 1u);
  EXPECT_EQ(pc.messageBoxes.Shown()[0].text, "No AuxDisp driver found");
  EXPECT_EQ(pc.messageBoxes.Shown()[0].title, "");
  EXPECT_TRUE(pc.registry.Writes().empty());
  EXPECT_TRUE(pc.console.Contains("devicestring--Standard VGA Graphics Adapter\ndevicestring--Vexa Display\n"
                                  "devicestring--Vexa display mirror\n"));
  // IsDisplayDevicePresent needs an exact, case-sensitive whole-string match, so the prefix "Vexa"
  // finds nothing.
  EXPECT_EQ(Control().IsDisplayDevicePresent("Vexa Display Mirror"), 0);
  EXPECT_NE(Control().IsDisplayDevicePresent("Vexa display mirror"), 0);
  EXPECT_NE(Control().IsDisplayDevicePresent("Vexa Display"), 0);
  EXPECT_EQ(Control().IsDisplayDevicePresent("Vexa"), 0);
}

// When the primary settings cannot be read, attach shows one OK box with an empty title and writes
// nothing. IsDisplayDevicePresent then returns 0 without showing a second box.
TEST_F(DisplayControlTest, UnreadablePrimarySettings) {
  pc.display.FailCurrentSettings(true);
  EXPECT_EQ(Control().AttachDisplayDevice(1, 640, 480), 0);
  ASSERT_EQ(pc.messageBoxes.Shown().size(), 1u);
  EXPECT_EQ(pc.messageBoxes.Shown()[0].text, "Can't get display settings");
  EXPECT_EQ(pc.messageBoxes.Shown()[0].title, "");
  EXPECT_EQ(pc.messageBoxes.Shown()[0].style, kMbOk);
  EXPECT_TRUE(pc.registry.Writes().empty());
  EXPECT_EQ(Control().IsDisplayDevicePresent("Vexa Display Mirror"), 0);
  EXPECT_EQ(pc.messageBoxes.Shown().size(), 1u);
}

TEST_F(DisplayControlTest, DisplayChangeResultsAreLoggedButDoNotDecide) {
  // The queued results feed the stored change and then the dynamic one. Attach still returns 1,
  // because the results are only logged.
  pc.display.QueueChangeResult(-2);
  pc.display.QueueChangeResult(7);
  EXPECT_EQ(Control().AttachDisplayDevice(1, 640, 480), 1);
  // The unknown-code name already ends in a newline, so the log line gains a blank line after it.
  EXPECT_TRUE(pc.console.Contains("Update Register on device mode: Bad Mode\n"
                                  "Raw dynamic mode change on device mode: Unknown code: 00000007\n\n"));
}

// Codes 0 to -5 have fixed names. Any other code prints as eight hex digits plus a newline, so -6
// shows as fffffffa, its 32-bit two's complement.
TEST(DisplayChangeResultName, NamesEveryResult) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "Change Successful"}, {1, "Must Restart"},  {-1, "Failed"},         {-2, "Bad Mode"},
      {-3, "Not Updated"},      {-4, "Bad Flags"},    {-5, "Bad Parameters"}, {7, "Unknown code: 00000007\n"},
      {-6, "Unknown code: fffffffa\n"}, {2, "Unknown code: 00000002\n"},
  };
  for (const auto& [result, name] : cases) EXPECT_EQ(DisplayChangeResultName(result), name) << result;
}

// Takes everything after the first "\device" match, ignoring case, and upper-cases it. A path
// without a match, including the empty one, gives DEVICE0. In "x\Devices\DEVICE3" the match falls
// inside "Devices", which yields DEVICES\DEVICE3.
TEST(DeviceSubkeyName, TakesWhatFollowsTheFirstDevicePart) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\Registry\\Machine\\System\\CurrentControlSet\\Services\\auxdispproduct\\Device0", "DEVICE0"},
      {"\\Registry\\Machine\\System\\ControlSet001\\Services\\mirr\\device12", "DEVICE12"},
      {"\\Registry\\Machine\\System\\CurrentControlSet\\Control\\Video\\{1}\\0000", "DEVICE0"},
      {"x\\Devices\\DEVICE3", "DEVICES\\DEVICE3"},
      {"", "DEVICE0"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(DeviceSubkeyName(key), name) << key;
}

}  // namespace
}  // namespace vexa
