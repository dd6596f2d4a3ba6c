/*
 * Checks the 8-byte command packets and that SendDeviceCommand borrows a pipe, writes once and
 * returns it, with RecordingPipes logging each open and close over a simulated PC. With no device
 * plugged in, the open fails and no close is recorded. A partial write counts as a failed command,
 * yet the pipe is still returned.
 */
#include "device/device_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_pc.h"

namespace vexa {
namespace {

// Lends the pipe of a plugged-in device and records what the command asks.
class RecordingPipes final : public DeviceCommandPipes {
 public:
  explicit RecordingPipes(sim::SimPc& pc) : pc_(pc) {}
  // Opens "\PIPE01" under the first plugged device's interface path; with no device the handle
  // stays kInvalidHandle.
  OsHandle OpenForCommand() override {
    calls.push_back("open");
    OsHandle pipe = kInvalidHandle;
    if (!pc_.usb.Devices().empty()) {
      pc_.usb.OpenDevice((pc_.usb.Devices()[0]->Config().interfacePath + "\\PIPE01").c_str(), pipe);
    }
    return pipe;
  }
  void CloseAfterCommand(OsHandle outPipe) override {
    calls.push_back("close");
    pc_.usb.CloseHandle(outPipe);
  }
  std::vector<std::string> calls;

 private:
  sim::SimPc& pc_;
};

TEST(DeviceCommand, PacketsAreEightBytes) {
  EXPECT_EQ(BuildDeviceCommandPacket(kDeviceCommandBackToDisk), (DeviceCommandPacket{0x40, 0x50, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(BuildDeviceCommandPacket(kDeviceCommandExit), (DeviceCommandPacket{0x40, 0x51, 0, 0, 0, 0, 0, 0}));
}

TEST(DeviceCommand, OneWriteBetweenBorrowingAndReturningThePipe) {
  sim::SimPc pc;
  RecordingPipes pipes(pc);
  // With no device the open fails, the command returns 0 and no close follows.
  EXPECT_EQ(SendDeviceCommand(pipes, pc.usb, kDeviceCommandExit), 0);
  EXPECT_EQ(pipes.calls, std::vector<std::string>{"open"});

  const auto device = pc.PlugDevice();
  pipes.calls.clear();
  EXPECT_EQ(SendDeviceCommand(pipes, pc.usb, kDeviceCommandExit), 1);
  EXPECT_EQ(pipes.calls, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(device->WriteSizes(), std::vector<uint32_t>{8});
  EXPECT_EQ(device->Commands(), std::vector<uint8_t>{0x51});
  // The borrowed pipe was closed, so no handle is left open.
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);

  // A pipe that takes part of the packet is a failed command, and still given back.
  pc.usb.LimitWrites(5);
  // The write limit of 5 is below the packet's 8 bytes.
  EXPECT_EQ(SendDeviceCommand(pipes, pc.usb, kDeviceCommandBackToDisk), 0);
  EXPECT_EQ(pc.usb.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace vexa
