#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/shell/program_rig.h"

namespace vexa::test {
namespace {

class SystemEventsTest : public testing::Test, public ProgramRig {
 protected:
  SystemEventsTest() { PlugDisk(); }

  void PlugDiskAgain() {
    sim::SimUsbDeviceConfig disk;
    disk.startInMiniMonitor = false;
    disk.diskLetter = 'F';
    pc.PlugDevice(disk);
  }
  int DeviceStatesHandled() const { return dialog.HandledCount(WM_DEVICE_STATE); }
};

TEST_F(SystemEventsTest, ArrivalAndQueryRemoveProbeOffTheDialogThread) {
  dialog.Deliver(kWmDeviceChange, kDbtDeviceArrival);
  dialog.PumpUntil([&] { return DeviceStatesHandled() == 1; });
  dialog.Deliver(kWmDeviceChange, kDbtDeviceQueryRemove);
  dialog.PumpUntil([&] { return DeviceStatesHandled() == 2; });
  // Removal itself starts nothing.
  dialog.Deliver(kWmDeviceChange, kDbtDeviceRemoveComplete);
  dialog.Deliver(kWmDeviceChange, 0x0007);
  RunProgram();
  EXPECT_TRUE(log.Matching("timed out").empty());
  EXPECT_EQ(DeviceStatesHandled(), 2);
  // Each answer set the buttons again, for the current choice.
  EXPECT_EQ(log.Matching("EnableControl"),
            (std::vector<std::string>{"EnableControl 1002 0", "EnableControl 1007 0", "EnableControl 1002 0",
                                      "EnableControl 1007 1", "EnableControl 1002 0", "EnableControl 1007 1",
                                      "EnableControl 1002 0", "EnableControl 1007 1"}));
  EXPECT_EQ(dialog.EndCount(), 0);
  // Handled here, never by the default processing.
  for (const sim::SimMessage& message : dialog.DefaultProcessed()) EXPECT_NE(message.message, kWmDeviceChange);
}

TEST_F(SystemEventsTest, ADeviceGoneAtAnEventEndsTheProgramOnceOnTheDialogThread) {
  dialog.Do([&] { device->Unplug(); });
  // A burst of events while the device goes.
  for (int i = 0; i < 4; ++i) dialog.Deliver(kWmDeviceChange, i % 2 == 0 ? kDbtDeviceQueryRemove : kDbtDeviceArrival);
  dialog.PumpUntil([&] { return Ended(); });
  RunProgram();
  EXPECT_TRUE(log.Matching("timed out").empty());
  EXPECT_TRUE(dialog.EndedOnDialogThread());
  // Whichever notices first ends it: a probe shows the box, the capture thread's
  // device-lost check ends without one.
  const bool lostByCaptureThread = dialog.HandledCount(WM_ORG_RESOLUTION) > 0;
  EXPECT_EQ(MessageTexts(), lostByCaptureThread ? std::vector<std::string>{}
                                                : std::vector<std::string>{"Original Resolution"});
  ExpectOneExit();
  EXPECT_TRUE(DeviceCommands().empty());
}

// The program has ended by the time it answers, so it lets the session end.
TEST_F(SystemEventsTest, TheEndOfTheSessionIsNotVetoed) {
  dialog.Deliver(kWmQueryEndSession);
  RunProgram();
  ExpectOneExit();
  EXPECT_EQ(dialog.LastResult(kWmQueryEndSession), 1);
}

// The capture thread finds the device gone and tells the dialog synchronously.
TEST(SystemEvents, TheDeviceLostCheck) {
  struct Case {
    const char* name;
    bool backInMassStorage;
  };
  for (const Case& c : {Case{"gone", false}, Case{"back in mass storage", true}}) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.PlugDisk();
    rig.dialog.Do([&] {
      rig.device->Unplug();
      if (c.backInMassStorage) {
        sim::SimUsbDeviceConfig disk;
        disk.startInMiniMonitor = false;
        disk.diskLetter = 'F';
        rig.pc.PlugDevice(disk);
      }
    });
    rig.dialog.PumpUntil([&] { return rig.dialog.HandledCount(WM_ORG_RESOLUTION) == 1; });
    rig.RunProgram();
    EXPECT_TRUE(rig.log.Matching("timed out").empty());
    EXPECT_FALSE(rig.dialog.Visible());
    EXPECT_NE(rig.pc.debugger.Text().find("=========WM_ORG_RESOLUTION======== \r\n"), std::string::npos);
    // No goodbye to a device that is gone.
    EXPECT_TRUE(rig.DeviceCommands().empty());
    if (c.backInMassStorage) {
      EXPECT_EQ(rig.dialog.EndCount(), 0);
      EXPECT_TRUE(rig.desktop.TrayIcon().has_value());
    } else {
      rig.ExpectOneExit();
      EXPECT_NE(rig.pc.debugger.Text().find("Releasedriver \r\n"), std::string::npos);
    }
  }
}

TEST(SystemEvents, PowerEvents) {
  struct Case {
    uintptr_t event;
    bool ends;
  };
  const std::vector<Case> cases = {{0, true},  {1, false}, {2, false}, {3, false},  {4, true},  {5, true},
                                   {6, false}, {7, false}, {8, true},  {9, true},   {10, false}, {18, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    ProgramRig rig;
    rig.PlugDisk();
    rig.dialog.Deliver(kWmPowerBroadcast, c.event);
    rig.RunProgram();
    EXPECT_EQ(rig.dialog.EndCount(), c.ends ? 1 : 0);
    // Never handed on to the default processing.
    EXPECT_TRUE(rig.dialog.DefaultProcessed().empty() ||
                rig.dialog.DefaultProcessed().back().message != kWmPowerBroadcast);
    // 1:1 was never used: nothing saved, so no request for a 0 x 0 screen.
    EXPECT_TRUE(rig.PrimaryRequests().empty());
    if (c.ends) {
      rig.ExpectOneExit();
      EXPECT_EQ(rig.DeviceCommands(), (std::vector<uint8_t>{0x50}));
    } else {
      EXPECT_TRUE(rig.DeviceCommands().empty());
    }
  }
}

TEST_F(SystemEventsTest, SuspendingIn1To1RestoresTheSavedMode) {
  dialog.Deliver(kWmCommand, IDC_BUTTON1);
  dialog.Deliver(kWmPowerBroadcast, kPbtApmSuspend);
  RunProgram();
  const std::vector<DevMode> requests = PrimaryRequests();
  ASSERT_EQ(requests.size(), 2u);
  const DevMode& restore = requests[1];
  EXPECT_EQ(restore.fields, 0x5C0000u);
  EXPECT_EQ((std::vector<uint32_t>{restore.pelsWidth, restore.pelsHeight, restore.displayFrequency, restore.bitsPerPel}),
            (std::vector<uint32_t>{1024, 768, 60, 32}));
  ExpectOneExit();
}

// Every way out ends in one ExitApp: the goodbye command is sent after the
// device went back to mass storage, the tray icon goes and acceleration comes back.
TEST(SystemEvents, ExitPaths) {
  struct Case {
    const char* name;
    std::function<void(ProgramRig&)> script;
    size_t displayRequests;  // 2 when the 1:1 mode is undone first
  };
  const auto in1To1 = [](ProgramRig& rig) { rig.dialog.Deliver(kWmCommand, SWM_ONE_TO_ONE); };
  const std::vector<Case> cases = {
      {"close", [&](ProgramRig& rig) { in1To1(rig); rig.dialog.Deliver(kWmClose); }, 2},
      {"destroy", [](ProgramRig& rig) { rig.dialog.Deliver(kWmDestroy); }, 0},
      {"end of session", [&](ProgramRig& rig) { in1To1(rig); rig.dialog.Deliver(kWmQueryEndSession); }, 1},
      {"exit button", [&](ProgramRig& rig) { in1To1(rig); rig.dialog.Deliver(kWmCommand, IDC_EXIT); }, 2},
      {"exit in the menu",
       [](ProgramRig& rig) {
         rig.desktop.ChooseInNextMenu(SWM_EXIT);
         rig.dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, kWmContextMenu);
         rig.dialog.PumpUntil([&rig] { return rig.Ended(); });
       },
       0},
      {"battery low", [](ProgramRig& rig) { rig.dialog.Deliver(kWmPowerBroadcast, kPbtApmBatteryLow); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.PlugDisk();
    c.script(rig);
    // Whatever else was queued never runs after the end.
    rig.dialog.Deliver(kWmClose);
    rig.RunProgram();
    rig.ExpectOneExit();
    EXPECT_TRUE(rig.dialog.EndedOnDialogThread());
    EXPECT_EQ(rig.DeviceCommands(), (std::vector<uint8_t>{0x50}));
    EXPECT_EQ(rig.program->CurrentDeviceMode(), 0);
    EXPECT_EQ(rig.Emulation(), (std::vector<std::optional<uint32_t>>{0u, 0u}));
    const std::vector<DevMode> requests = rig.PrimaryRequests();
    ASSERT_EQ(requests.size(), c.displayRequests);
    if (c.displayRequests == 2) {
      EXPECT_EQ(requests[1].pelsWidth, 1024u);
    }
    // The engine let everything go: pipes closed, mirror display detached.
    EXPECT_EQ(rig.pc.usb.OpenHandleCount(), 0u);
    EXPECT_EQ(rig.log.Matching("NotifyIcon delete").size(), 1u);
    const std::vector<std::string> lines = rig.log.Lines();
    ASSERT_GE(lines.size(), 5u);
    // The window's own icon goes only after the window, which shows it to the end.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
              (std::vector<std::string>{"NotifyIcon delete icon=130 flags=0 tip=Vexa Display", "DestroyIcon 130",
                                        "DestroyIcon 129", "EndProcess 0", "DestroyIcon 128"}));
  }
}

}  // namespace
}  // namespace vexa::test
