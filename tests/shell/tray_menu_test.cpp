/*
 * Checks the tray icon's menu and mouse handling: what the menu holds for each device state and
 * mirror mode, that it is tracked after the dialog comes to the front and destroyed after
 * tracking, that About from the menu and the system menu act alike, how clicks on the icon hide
 * and show the dialog, and that the icon changes only when the stream state does. Each test
 * scripts messages to the dialog, runs the program and reads the desktop's menus and dialogs and
 * the UI log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/shell/program_rig.h"

namespace vexa::test {
namespace {

using sim::SimMenuItem;

// A separator as the simulated desktop records it: no id and no text.
const SimMenuItem kSeparator{kMfSeparator, 0, ""};

class TrayMenuTest : public testing::Test, public ProgramRig {
 protected:
  // A right button press on the program's tray icon; it opens the menu just as the context-menu
  // notice does in the table test.
  void RightClick() { dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, kWmRButtonDown); }
};

TEST(TrayMenu, ContentsByDeviceStateAndMode) {
  struct Case {
    const char* name;
    std::function<void(ProgramRig&)> before;  // scripted before the menu opens
    bool massStorage;                          // the device is back on its disk when the menu opens
    std::vector<SimMenuItem> items;
    std::optional<uint32_t> checked;
  };
  const SimMenuItem hide{kMfString, SWM_HIDE, "Hide"};
  const SimMenuItem show{kMfString, SWM_SHOW, "Show..."};
  const SimMenuItem about{kMfString, IDM_ABOUTBOX, "About..."};
  const SimMenuItem exit{kMfString, SWM_EXIT, "E&xit"};
  const SimMenuItem fullGrayed{kMfGrayed, SWM_MIRROR_FULL_SCREEN, "Full Screen Mirror"};
  const SimMenuItem full{kMfString, SWM_MIRROR_FULL_SCREEN, "Full Screen Mirror"};
  const SimMenuItem oneGrayed{kMfGrayed, SWM_ONE_TO_ONE, "1:1 Resolution"};
  const SimMenuItem one{kMfString, SWM_ONE_TO_ONE, "1:1 Resolution"};
  // The mode in use is checked and grayed while the other mirror item stays active; Hide is
  // offered only while the dialog shows, so 1:1 and minimised both offer Show. With the device
  // back on its disk the mirror items and the check go, leaving Hide, About and Exit.
  const std::vector<Case> cases = {
      {"streaming, full screen", [](ProgramRig&) {}, false,
       {fullGrayed, one, kSeparator, hide, about, kSeparator, exit}, SWM_MIRROR_FULL_SCREEN},
      {"streaming, 1:1", [](ProgramRig& rig) { rig.dialog.Deliver(kWmCommand, IDC_BUTTON1); }, false,
       {full, oneGrayed, kSeparator, show, about, kSeparator, exit}, SWM_ONE_TO_ONE},
      {"hidden", [](ProgramRig& rig) { rig.dialog.Deliver(kWmSysCommand, kScMinimize); }, false,
       {fullGrayed, one, kSeparator, show, about, kSeparator, exit}, SWM_MIRROR_FULL_SCREEN},
      {"mass storage", [](ProgramRig&) {}, true, {hide, about, kSeparator, exit}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.PlugDisk();
    c.before(rig);
    if (c.massStorage) {
      // Done inside the run: the display device goes and a disk on F: comes back before the menu
      // is asked for.
      rig.dialog.Do([&rig] {
        rig.device->Unplug();
        sim::SimUsbDeviceConfig disk;
        disk.startInMiniMonitor = false;
        disk.diskLetter = 'F';
        rig.pc.PlugDevice(disk);
      });
    }
    rig.dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, kWmContextMenu);
    rig.RunProgram();
    ASSERT_EQ(rig.desktop.TrackedMenus().size(), 1u);
    const sim::SimMenu& menu = rig.desktop.TrackedMenus()[0];
    EXPECT_EQ(menu.items, c.items);
    EXPECT_EQ(menu.checked, c.checked);
    // Every case opens the menu at the same point, tracked with the right button.
    EXPECT_EQ(menu.at, (ScreenPoint{1200, 780}));
    EXPECT_EQ(menu.trackFlags, kTpmRightButton);
  }
}

TEST_F(TrayMenuTest, TheMenuIsDestroyedAfterTrackingAndItsChoiceArrivesAsACommand) {
  PlugDisk();
  // Each choice is queued before its click, and the pump waits until the dialog's visibility shows
  // the command took effect.
  desktop.ChooseInNextMenu(SWM_HIDE);
  RightClick();
  dialog.PumpUntil([&] { return !dialog.Visible(); });
  desktop.ChooseInNextMenu(SWM_SHOW);
  RightClick();
  dialog.PumpUntil([&] { return dialog.Visible(); });
  RunProgram();
  EXPECT_EQ(log.Matching("timed out").size(), 0u);
  // Both menus were tracked once and destroyed; none is left alive.
  EXPECT_EQ(desktop.TrackedMenus().size(), 2u);
  EXPECT_EQ(desktop.LiveMenus(), 0u);
  EXPECT_EQ(log.Matching("DestroyMenu").size(), 2u);
  EXPECT_TRUE(dialog.Visible());
  // Brought to the front before it tracks, so a click elsewhere closes it.
  const std::vector<std::string> lines = log.Lines();
  const auto track = std::find(lines.begin(), lines.end(), "TrackPopupMenu 1200,780");
  ASSERT_NE(track, lines.end());
  EXPECT_EQ(*(track - 1), "SetForegroundWindow");
  // Destroyed as the very next step after tracking returns.
  EXPECT_EQ(*(track + 1), "DestroyMenu");
}

TEST_F(TrayMenuTest, AMenuThatCannotBeCreatedIgnoresTheClick) {
  PlugDisk();
  // Menu creation fails: nothing is tracked and the program keeps running.
  desktop.FailMenuCreation(true);
  RightClick();
  RunProgram();
  EXPECT_TRUE(desktop.TrackedMenus().empty());
  EXPECT_EQ(dialog.EndCount(), 0);
}

TEST_F(TrayMenuTest, AboutFromTheMenuAndTheSystemMenu) {
  PlugDisk();
  // The tray menu's About and the system menu's About each open one About box owned by the dialog,
  // with no texts set on it.
  desktop.ChooseInNextMenu(IDM_ABOUTBOX);
  RightClick();
  dialog.PumpUntil([&] { return desktop.Dialogs().size() == 1; });
  dialog.Deliver(kWmSysCommand, IDM_ABOUTBOX);
  RunProgram();
  ASSERT_EQ(desktop.Dialogs().size(), 2u);
  for (const sim::SimDialogRun& run : desktop.Dialogs()) {
    EXPECT_EQ(run.templateId, IDD_ABOUTBOX);
    EXPECT_EQ(run.owner, dialog.Window());
    EXPECT_TRUE(run.texts.empty());
  }
}

TEST_F(TrayMenuTest, MouseOnTheTrayIcon) {
  PlugDisk();
  dialog.Deliver(kWmSysCommand, kScMinimize | 0x3);  // the low four bits don't count
  dialog.Do([&] { EXPECT_FALSE(dialog.Visible()); });
  // A single click leaves the hidden dialog hidden; a double click (after its own button-down) shows it.
  dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, kWmLButtonDown);
  dialog.Do([&] { EXPECT_FALSE(dialog.Visible()); });
  dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, kWmLButtonDown);
  dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, kWmLButtonDblClk);
  // Enter and Escape do nothing.
  dialog.Deliver(kWmCommand, kIdOk);
  dialog.Deliver(kWmCommand, kIdCancel);
  dialog.Deliver(WM_TRAY_NOTIFY, kTrayIconId, 0x0200);  // mouse move
  RunProgram();
  EXPECT_TRUE(dialog.Visible());
  // The log holds just two show calls: the hide from minimising and the show from the double
  // click; the single clicks and the mouse move make none.
  EXPECT_EQ(log.Matching("ShowWindow"), (std::vector<std::string>{"ShowWindow 0", "ShowWindow 9"}));
  EXPECT_EQ(dialog.EndCount(), 0);
  EXPECT_TRUE(desktop.TrackedMenus().empty());
  const std::string debug = pc.debugger.Text();
  // Each button message is still traced to the debugger, in order.
  EXPECT_NE(debug.find("WM_LBUTTONDOWN \r\nWM_LBUTTONDOWN \r\nWM_LBUTTONDBLCLK \r\n"), std::string::npos);
  // The tray messages go on to the default processing; minimise and the commands do not.
  for (const sim::SimMessage& message : dialog.DefaultProcessed()) {
    EXPECT_NE(message.message, kWmCommand);
    EXPECT_NE(message.message, kWmSysCommand);
  }
  // Both commands are counted as handled, which keeps them from the default processing.
  EXPECT_EQ(dialog.HandledCount(kWmCommand), 2);
}

TEST_F(TrayMenuTest, TheTrayIconFollowsTheStreamStateOnlyWhenItChanges) {
  PlugDisk();
  // The start-up already leaves icon 130 in the tray, so the two 1s change nothing and only the 0
  // brings one modify, back to 129.
  dialog.Deliver(WM_STREAM_STATE, 1);
  dialog.Deliver(WM_STREAM_STATE, 1);
  dialog.Deliver(WM_STREAM_STATE, 0);
  RunProgram();
  EXPECT_EQ(log.Matching("NotifyIcon"),
            (std::vector<std::string>{"NotifyIcon add icon=129 flags=7 tip=Vexa Display",
                                      "NotifyIcon modify icon=129 flags=7 tip=Vexa Display",
                                      "NotifyIcon modify icon=130 flags=7 tip=Vexa Display",
                                      "NotifyIcon modify icon=129 flags=7 tip=Vexa Display"}));
}

}  // namespace
}  // namespace vexa::test
