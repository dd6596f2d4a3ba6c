/*
 * Tests how UsbTransport finds device interface paths, opens the read and write pipes of the first
 * one and closes them again, all on a simulated PC whose USB handles, console and debugger output
 * the tests inspect. A lookup fills state.interfacePaths from entry 1 on and leaves entry 0 empty.
 * The complete device name is built from entry 1 plus a pipe suffix. The tests check the logged
 * text, how many OS handles stay open, and how partial failures, over-long paths and repeated
 * opens leave the pipe handles in the shared CaptureState.
 */
#include <gtest/gtest.h>

#include <string>

#include "transport_fixture.h"

namespace vexa {
namespace {

using PipesTest = TransportTest;

// Reads entry k as a C string, so an entry whose first byte is NUL compares equal to "".
std::string Entry(const CaptureState& state, size_t k) { return state.interfacePaths[k].data(); }

// Only the path and whether opening that interface succeeds are set; every other field keeps its
// default.
sim::SimUsbDeviceConfig WithPath(std::string path, bool opens = true) {
  sim::SimUsbDeviceConfig config;
  config.interfacePath = std::move(path);
  config.interfaceOpens = opens;
  return config;
}

// With one default device, both pipes open as distinct handles and only those two handles remain
// once the probing handles are closed.
TEST_F(PipesTest, OpensBothPipesOfTheFirstInterface) {
  const auto device = pc.PlugDevice();
  const std::string path = device->Config().interfacePath;
  ASSERT_EQ(transport.OpenDevicePipes(), 1);
  EXPECT_NE(state.inPipe, kInvalidHandle);
  EXPECT_NE(state.outPipe, kInvalidHandle);
  EXPECT_NE(state.inPipe, state.outPipe);
  // The first path found goes to entry 1, not entry 0.
  EXPECT_EQ(Entry(state, 1), path);
  // The name ends in PIPE01 after both opens, so PIPE01 is opened after PIPE00.
  EXPECT_EQ(std::string(state.completeDeviceName.data()), path + "\\PIPE01");
  // The interface handles used to probe the paths are closed again.
  EXPECT_EQ(pc.usb.OpenHandleCount(), 2u);

  // The console shows the probe of the path and the PIPE00 name; the PIPE01 name is checked in the
  // debugger output.
  const std::string console = pc.console.Text();
  EXPECT_NE(console.find("Attempting to open " + path + "\n"), std::string::npos);
  EXPECT_NE(console.find("completeDeviceName = (" + path + "\\PIPE00)\n"), std::string::npos);
  EXPECT_NE(console.find("Opened successfully.\n"), std::string::npos);
  EXPECT_TRUE(pc.debugger.Contains("completeDeviceName = (" + path + "\\PIPE01)\n"));

  // Closing resets both handles to kInvalidHandle and leaves no handle open.
  transport.CloseDevicePipes();
  EXPECT_EQ(state.inPipe, kInvalidHandle);
  EXPECT_EQ(state.outPipe, kInvalidHandle);
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

// Entries 1 and 2 receive the paths in plug order, and a command sent on outPipe reaches only the
// first device.
TEST_F(PipesTest, TwoInterfacesLandInEntriesOneAndTwoAndPipesUseTheFirst) {
  const auto first = pc.PlugDevice(WithPath("\\\\?\\usb#vid_1de1&pid_5501#a#{88d915cf}"));
  const auto second = pc.PlugDevice(WithPath("\\\\?\\usb#vid_1de1&pid_5501#b#{88d915cf}"));
  ASSERT_EQ(transport.OpenDevicePipes(), 1);
  EXPECT_EQ(Entry(state, 0), "");
  EXPECT_EQ(Entry(state, 1), first->Config().interfacePath);
  EXPECT_EQ(Entry(state, 2), second->Config().interfacePath);
  EXPECT_EQ(Entry(state, 3), "");
  EXPECT_EQ(transport.SendCommandPacket(state.outPipe, 1, 0, nullptr), 1);
  EXPECT_EQ(first->WriteSizes().size(), 1u);
  EXPECT_TRUE(second->WriteSizes().empty());
}

// The first interface opens and the second does not; the lookup returns false because the last
// probe failed, even though entry 1 was filled.
TEST_F(PipesTest, TheLastInterfaceTriedDecidesTheResult) {
  pc.PlugDevice(WithPath("\\\\?\\usb#a", true));
  pc.PlugDevice(WithPath("\\\\?\\usb#b", false));
  EXPECT_FALSE(transport.GetUsbDeviceFileName(kDeviceInterfaceClass, state.completeDeviceName, 1));
  EXPECT_EQ(Entry(state, 1), "\\\\?\\usb#a");
  // A path that failed to open is not stored.
  EXPECT_EQ(Entry(state, 2), "");
  EXPECT_TRUE(pc.console.Contains("FAILED to open \\\\?\\usb#b\n"));
  // OpenDevicePipes reports the failed lookup, returns 0 and leaves no handle open.
  EXPECT_EQ(transport.OpenDevicePipes(), 0);
  EXPECT_TRUE(pc.console.Contains("Failed to GetUsbDeviceFileName\n"));
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

// The first interface fails and the second opens, so entry 1 stays empty while entry 2 holds the
// path.
TEST_F(PipesTest, AnEmptyFirstEntryOpensNothing) {
  pc.PlugDevice(WithPath("\\\\?\\usb#a", false));
  pc.PlugDevice(WithPath("\\\\?\\usb#b", true));
  EXPECT_EQ(transport.OpenUsbPipe("PIPE00", 1), kInvalidHandle);
  EXPECT_EQ(Entry(state, 2), "\\\\?\\usb#b");
  // "\PIPE00" alone names a file at the root of the current drive, which
  // would then act as the device.
  for (const std::string& path : pc.usb.OpenAttempts()) {
    // rfind at position 0 checks that every attempted path starts with the interface prefix.
    EXPECT_NE(path.rfind("\\\\?\\usb#", 0), std::string::npos) << path;
  }
  // The name with nothing before the suffix, and its error code, go to both console and debugger.
  EXPECT_TRUE(pc.console.Contains("Failed to open (\\PIPE00) = 2"));
  EXPECT_TRUE(pc.debugger.Contains("Failed to open (\\PIPE00) = 2"));
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

// With enumeration failing at index 1 and the detail query at index 2, only the first device's
// path is stored and the lookup returns false.
TEST_F(PipesTest, EnumerationSkipsMembersThatFailAndEndsAtNoMoreItems) {
  pc.PlugDevice(WithPath("\\\\?\\usb#a"));
  pc.PlugDevice(WithPath("\\\\?\\usb#b"));
  pc.PlugDevice(WithPath("\\\\?\\usb#c"));
  pc.usb.FailEnumeration(1);
  pc.usb.FailDetail(2);
  EXPECT_FALSE(transport.GetUsbDeviceFileName(kDeviceInterfaceClass, state.completeDeviceName, 1));
  EXPECT_EQ(Entry(state, 1), "\\\\?\\usb#a");
  EXPECT_EQ(Entry(state, 2), "");
  EXPECT_EQ(Entry(state, 3), "");
}

// A lookup empties every entry first: both the marker written into entry 5 and the old entry 1
// read empty once the device is gone.
TEST_F(PipesTest, EveryEnumerationStartsFromEmptyEntries) {
  const auto device = pc.PlugDevice();
  ASSERT_TRUE(transport.GetUsbDeviceFileName(kDeviceInterfaceClass, state.completeDeviceName, 1));
  state.interfacePaths[5][0] = 'x';
  device->Unplug();
  EXPECT_FALSE(transport.GetUsbDeviceFileName(kDeviceInterfaceClass, state.completeDeviceName, 1));
  EXPECT_EQ(Entry(state, 1), "");
  EXPECT_EQ(Entry(state, 5), "");
}

TEST_F(PipesTest, PathsTooLongForTheirBuffersAreNotOpened) {
  // 255 characters fit an entry; with "\PIPE00" the complete name does not.
  const std::string fits(255, 'p');
  // The 255-character path is stored, but the open fails because the name with its suffix does not
  // fit, and completeDeviceName still ends in NUL.
  pc.PlugDevice(WithPath(fits));
  EXPECT_EQ(transport.OpenDevicePipes(), 0);
  EXPECT_EQ(Entry(state, 1), fits);
  EXPECT_TRUE(pc.console.Contains("Failed to open (" + fits + "\\PIPE00) = 206"));
  EXPECT_EQ(state.completeDeviceName.back(), '\0');
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);

  // A second PC and state keep this half apart from the device plugged above; only the recording
  // capture is shared.
  sim::SimPc otherPc;
  CaptureState otherState;
  UsbTransport other({otherPc.usb, otherPc.usb, otherPc.console, otherPc.debugger, otherPc.clock}, otherState,
                     capture);
  // A 256-character path does not fit an entry, so nothing is stored, the complete name stays
  // empty and the lookup fails.
  otherPc.PlugDevice(WithPath(std::string(256, 'q')));
  EXPECT_EQ(other.OpenDevicePipes(), 0);
  EXPECT_EQ(Entry(otherState, 1), "");
  EXPECT_EQ(otherState.completeDeviceName[0], '\0');
  EXPECT_TRUE(otherPc.console.Contains("Failed to GetUsbDeviceFileName\n"));
}

// With the to-device pipe failing, the in pipe is still opened and kept; once the failure is
// lifted, the next call reuses the in handle, and two handles are open in all.
TEST_F(PipesTest, APipeThatOpenedStaysOpenWhenTheOtherFails) {
  pc.PlugDevice();
  pc.usb.FailPipeOpen(sim::PipeEnd::ToDevice, true);
  EXPECT_EQ(transport.OpenDevicePipes(), 0);
  EXPECT_NE(state.inPipe, kInvalidHandle);
  EXPECT_EQ(state.outPipe, kInvalidHandle);
  EXPECT_TRUE(pc.console.Contains("\\PIPE01) = 31"));
  const OsHandle in = state.inPipe;
  pc.usb.FailPipeOpen(sim::PipeEnd::ToDevice, false);
  EXPECT_EQ(transport.OpenDevicePipes(), 1);
  EXPECT_EQ(state.inPipe, in);
  EXPECT_EQ(pc.usb.OpenHandleCount(), 2u);
}

// Calling again with both pipes open returns 1 with the same handles and opens nothing more.
TEST_F(PipesTest, OpenPipesAreKeptWhenOpeningAgain) {
  pc.PlugDevice();
  ASSERT_EQ(transport.OpenDevicePipes(), 1);
  const OsHandle in = state.inPipe;
  const OsHandle out = state.outPipe;
  ASSERT_EQ(transport.OpenDevicePipes(), 1);
  EXPECT_EQ(state.inPipe, in);
  EXPECT_EQ(state.outPipe, out);
  EXPECT_EQ(pc.usb.OpenHandleCount(), 2u);
}

}  // namespace
}  // namespace vexa
