#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "apps/sim_program/sim_program_process.h"
#include "tests/shell/program_rig.h"

namespace vexa::test {
namespace {

// Waits (really) for the program's threads; false after 20 seconds, so a
// program that never gets there fails the test instead of hanging it.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The program on a thread of its own, as the demo runs it; the test's thread
// is its user and the rest of the PC. However the run ends, it ends once, on
// the dialog's thread, with nothing left open.
TEST(ProgramProcess, EndsOfARun) {
  struct Case {
    const char* name;
    std::function<void(sim::SimProgramProcess&, sim::SimUsbDevice&)> end;
    std::vector<uint8_t> deviceCommands;
    bool streamLost;  // the engine told the dialog the device stopped taking frames
    bool diskAfter;   // the device is a disk again
  };
  const std::vector<Case> cases = {
      {"exit pressed", [](sim::SimProgramProcess& process, sim::SimUsbDevice&) { EXPECT_TRUE(process.PressExit()); },
       {0x50}, false, true},
      {"end of session",
       [](sim::SimProgramProcess& process, sim::SimUsbDevice&) {
         sim::SimDialogWindow& dialog = process.Ports().dialog;
         EXPECT_TRUE(dialog.PostToWindow(dialog.Window(), kWmQueryEndSession, 0, 0));
       },
       {0x50}, false, true},
      // The program notices by itself and sends nothing to a device that is gone.
      {"device unplugged", [](sim::SimProgramProcess&, sim::SimUsbDevice& device) { device.Unplug(); }, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.PlugDisk();
    sim::SimProgramProcess process(rig.pc, rig.mirror);
    process.Start();
    ASSERT_TRUE(process.WaitUntilShown());
    EXPECT_TRUE(process.TrayShowsStreaming());
    ASSERT_TRUE(WaitFor([&] { return rig.device->FramesShown() >= 2; }));
    c.end(process, *rig.device);
    ASSERT_TRUE(WaitFor([&] { return process.Finished(); }));
    EXPECT_EQ(process.Wait(), 0);
    EXPECT_EQ(process.LeftOpen(), "");
    EXPECT_EQ(rig.device->Commands(), c.deviceCommands);
    EXPECT_EQ(process.StreamLossReports() > 0, c.streamLost);
    EXPECT_EQ(rig.device->DiskPresent(), c.diskAfter);
    EXPECT_FALSE(process.TrayShowsStreaming());
    const sim::SimDialogWindow& dialog = process.Ports().dialog;
    EXPECT_EQ(dialog.EndCount(), 1);
    EXPECT_TRUE(dialog.EndedOnDialogThread());
    // Nothing takes a click any more.
    EXPECT_FALSE(process.PressExit());
  }
}

// A start that never gets to the dialog returns on its own; its exit code is the start-up's.
TEST(ProgramProcess, AStartWithoutADialogEndsByItself) {
  ProgramRig rig;
  // The bulk driver is missing and nobody plugs the device in: the driver check fails.
  rig.pc.registry.DeleteKey("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501");
  rig.pc.messageBoxes.QueueAnswer(kIdCancel);
  sim::SimProgramProcess process(rig.pc, rig.mirror);
  process.Start();
  EXPECT_FALSE(process.WaitUntilShown());
  EXPECT_EQ(process.Wait(), 0);
  EXPECT_TRUE(process.Finished());
  EXPECT_EQ(process.Ports().dialog.EndCount(), 0);
  EXPECT_FALSE(process.PressExit());
}

// A run still going when its process object goes is ended as at the end of the session.
TEST(ProgramProcess, ARunStillGoingEndsWithTheSession) {
  ProgramRig rig;
  rig.PlugDisk();
  {
    sim::SimProgramProcess process(rig.pc, rig.mirror);
    process.Start();
    ASSERT_TRUE(process.WaitUntilShown());
  }
  EXPECT_EQ(rig.device->Commands(), (std::vector<uint8_t>{0x50}));
  EXPECT_TRUE(rig.device->DiskPresent());
  EXPECT_EQ(rig.pc.OpenResources(), "");
}

}  // namespace
}  // namespace vexa::test
