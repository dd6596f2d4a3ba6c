/*
 * Drives the tray program's start-up on the rig's simulated PC and checks each way it can go: the
 * command line handled before the single-instance mutex, a second instance, path, driver and
 * language failures, the flows up to the running dialog, and what a good start leaves on the
 * screen, in the tray and on the device. Each test scripts the PC and the dialog first, then calls
 * InitInstance/ExitInstance or RunProgram. Afterwards it reads the logs, message boxes, device
 * commands and registry.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/shell/program_rig.h"

namespace vexa::test {
namespace {

// Fixture form of the rig for tests that need one fresh PC; the table-driven TESTs build a new rig
// for each case instead, so nothing carries over between cases.
class ProgramStartTest : public testing::Test, public ProgramRig {};

// A dialog counts as created when the UI log holds any CreateDialog line; this tells a start that
// stopped early from one that went on.
bool DialogCreated(const sim::SimUiLog& log) { return !log.Matching("CreateDialog").empty(); }

TEST(ProgramStart, CommandLine) {
  struct Case {
    const char* commandLine;
    bool removes;
  };
  // Only the bare word, in any letter case, removes the install; a leading slash, a trailing blank
  // or a second word makes it an ordinary command line.
  const std::vector<Case> cases = {
      {"uninstall", true},   {"UNINSTALL", true},  {"UnInstall", true},   {"uninstall now", false},
      {"/uninstall", false}, {"uninstall ", false}, {"settings", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    ProgramRig rig;
    // Another instance runs: the command line is handled before that matters.
    bool exists = false;
    rig.mutexes.CreateNamedMutex(kMutexName, true, exists);
    // InitInstance returns 1 in every case here, removal or not, although another instance holds
    // the mutex.
    EXPECT_EQ(rig.program->InitInstance(c.commandLine), 1);
    EXPECT_EQ(rig.program->ExitInstance(), 0);
    const std::vector<std::string> expected =
        c.removes ? std::vector<std::string>{"Please wait..."} : std::vector<std::string>{};
    EXPECT_EQ(rig.MessageTexts(), expected);
    // A removal shows only the wait message and starts a process; any other command line shows
    // nothing and starts nothing.
    EXPECT_EQ(rig.pc.processes.Started().empty(), !c.removes);
    // The one handle left is the test's own, so the program closed whatever it opened, and it set
    // up no working directory or dialog on this path.
    EXPECT_EQ(rig.mutexes.OpenHandles(), 1u);
    EXPECT_TRUE(rig.program->WorkDir().empty());
    EXPECT_FALSE(DialogCreated(rig.log));
  }
}

TEST_F(ProgramStartTest, ASecondInstanceEndsSilently) {
  PlugMiniMonitor();
  bool exists = false;
  const OsHandle running = mutexes.CreateNamedMutex(kMutexName, true, exists);
  // An empty command line while the mutex is already held: InitInstance returns 0 and shows no
  // box.
  EXPECT_EQ(program->InitInstance(""), 0);
  // The program holds a second handle to the same mutex until ExitInstance lets it go; the test
  // closes its own at the end.
  EXPECT_EQ(mutexes.OpenHandles(), 2u);
  EXPECT_EQ(program->ExitInstance(), 0);
  EXPECT_EQ(mutexes.OpenHandles(), 1u);
  EXPECT_TRUE(pc.messageBoxes.Shown().empty());
  EXPECT_TRUE(pc.processes.Started().empty());
  EXPECT_TRUE(program->WorkDir().empty());
  EXPECT_FALSE(DialogCreated(log));
  mutexes.CloseMutex(running);
}

TEST_F(ProgramStartTest, AWorkingDirectoryTooLongForThePathsFailsTheStart) {
  PlugDisk();
  // 259 characters fit the working directory's buffer, not the settings path's.
  pc.environment.currentDirectory = "C:\\" + std::string(256, 'v');
  // Even the failed start returns 0; the only box is an OK-only error, and no mutex handle is
  // left, so the program let its own go on this path too.
  EXPECT_EQ(RunProgram(), 0);
  ASSERT_EQ(pc.messageBoxes.Shown().size(), 1u);
  EXPECT_EQ(pc.messageBoxes.Shown()[0].text, "Load initialization information failed!");
  EXPECT_EQ(pc.messageBoxes.Shown()[0].title, "VexaDisplay");
  EXPECT_EQ(pc.messageBoxes.Shown()[0].style, kMbOk);
  EXPECT_TRUE(pc.processes.Started().empty());
  EXPECT_FALSE(DialogCreated(log));
  EXPECT_EQ(mutexes.OpenHandles(), 0u);
}

TEST_F(ProgramStartTest, AFailedDriverCheckEndsWithoutADialog) {
  // The bulk driver is missing and nobody plugs the device in.
  pc.registry.DeleteKey("SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501");
  // The queued Cancel answers the driver box, so the start gives up instead of waiting for a
  // device.
  pc.messageBoxes.QueueAnswer(kIdCancel);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_FALSE(pc.messageBoxes.Shown().empty());
  EXPECT_FALSE(DialogCreated(log));
}

TEST_F(ProgramStartTest, TheRebootPromptSpeaksTheUsersLanguage) {
  PlugDisk();
  // The test expects the reboot prompt here; the user language id and the language file written
  // below decide its texts.
  pc.display.RemoveDevice("Vexa Display Mirror");
  pc.environment.userLangId = 0x0407;
  // The non-ASCII byte in the last value is expected back unchanged in the prompt, so the file's
  // bytes reach the dialog as they are.
  const std::string file = "[OSD_STR]\r\nmsg_reboot=Neu starten?\r\nrebootnow=Jetzt\r\nrebootlater=Sp\xE4ter\r\n";
  ASSERT_TRUE(pc.files.WriteContents(pc.environment.currentDirectory + "\\language\\German.txt",
                                     {file.begin(), file.end()}));
  // Cancel declines the reboot: no exit request reaches the shutdown service and the start goes on
  // to its dialog.
  desktop.AnswerNextDialog(kIdCancel);
  RunProgram();
  ASSERT_FALSE(desktop.Dialogs().empty());
  const sim::SimDialogRun& prompt = desktop.Dialogs()[0];
  EXPECT_EQ(prompt.templateId, IDD_REBOOT);
  EXPECT_EQ(prompt.texts, (std::map<int, std::string>{{1001, "Neu starten?"}, {kIdOk, "Jetzt"}, {kIdCancel, "Sp\xE4ter"}}));
  EXPECT_EQ(pc.shutdown.ExitRequests().size(), 0u);
  // Declined, the program starts as usual.
  EXPECT_TRUE(DialogCreated(log));
}

// The start-up up to the running dialog, and how it ends when it can't run.
TEST(ProgramStart, Flows) {
  struct Case {
    const char* name;
    std::function<void(ProgramRig&)> setUp;
    std::vector<std::string> messages;
    std::vector<uint8_t> deviceCommands;
    bool running;      // the dialog runs on after the start
    int trayIcon;      // the icon shown at the end, 0 for none
  };
  // Each case starts from a fresh rig; only the mini-monitor case sends the device a command, and
  // only the cases whose dialog runs on leave an icon in the tray.
  const std::vector<Case> cases = {
      {"no device", [](ProgramRig&) {}, {"Original Resolution"}, {}, false, 0},
      {"mass storage, then switched", [](ProgramRig& rig) { rig.PlugDisk(); }, {}, {}, true, IDI_TRAY_ACTIVE},
      // The switch finds no disk to send its command to; the goodbye reaches the device.
      {"mini-monitor only", [](ProgramRig& rig) { rig.PlugMiniMonitor(); }, {"Original Resolution"}, {0x51}, false,
       0},
      {"switch fails",
       [](ProgramRig& rig) {
         rig.PlugDisk();
         // Swaps the plugged disk for one on F: whose bulk device never appears, so the switch to
         // the display interface can't complete.
         sim::SimUsbDeviceConfig config;
         config.startInMiniMonitor = false;
         config.bulkAppearsAfterMs = std::nullopt;
         config.diskLetter = 'F';
         rig.pc.usb.Devices()[0]->Unplug();
         rig.device = rig.pc.PlugDevice(config);
       },
       {"Set interface to subdiplay fail!", "Original Resolution"},
       {},
       false,
       0},
      // The driver check switches the device to install its bulk driver; the dialog goes on from there.
      {"drivers missing",
       [](ProgramRig& rig) {
         rig.PlugDisk();
         rig.pc.registry.DeleteKey(kBulkDriverKey);
         rig.pc.display.RemoveDevice(kMirrorDisplayString);
       },
       {},
       {},
       true,
       IDI_TRAY_ACTIVE},
      {"codec missing",
       [](ProgramRig& rig) {
         rig.PlugDisk();
         // With the codec library pointed at a missing file the start shows its init error, yet
         // the dialog still runs, showing the idle icon instead of the active one.
         rig.pc.libraries.InstallHostLibrary(kCodecLibraryName, "/nonexistent/librastrum.so");
       },
       {"Init error"},
       {},
       true,
       IDI_TRAY_IDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    c.setUp(rig);
    // RunProgram returns 0 in every case, so the exit code tells nothing here; the end count, tray
    // icon and log do.
    EXPECT_EQ(rig.RunProgram(), 0);
    EXPECT_EQ(rig.MessageTexts(), c.messages);
    EXPECT_EQ(rig.DeviceCommands(), c.deviceCommands);
    EXPECT_EQ(rig.dialog.EndCount(), c.running ? 0 : 1);
    EXPECT_EQ(rig.desktop.TrayIcon().has_value() ? rig.desktop.TrayIcon()->iconResource : 0, c.trayIcon);
    // The dialog is shown only when the start went through.
    EXPECT_EQ(!rig.log.Matching("ShowCentred").empty(), c.running);
    // A start that could not run still ends once with code 0 and removes the tray icon and its
    // strings.
    if (!c.running) rig.ExpectOneExit();
  }
}

TEST_F(ProgramStartTest, TheStartSwitchesTheDeviceAndStreams) {
  PlugDisk();
  // Scripted before the run: the dialog is pumped until the device has shown two frames, so the
  // checks below see a stream that really started.
  dialog.PumpUntil([&] { return device->FramesShown() >= 2; });
  RunProgram();
  // After the switch the device mode reads 1; the exit paths expect it back at 0.
  EXPECT_EQ(program->CurrentDeviceMode(), 1);
  EXPECT_EQ(dialog.ControlText(IDC_MIRROR_FULL_SCREEN), "Full Screen Mirror");
  EXPECT_EQ(dialog.ControlText(IDC_BUTTON1), "1:1 Resolution");
  EXPECT_EQ(dialog.ControlText(IDC_EXIT), "E&xit");
  // Disabled while the device is a disk, then the current choice only.
  EXPECT_EQ(log.Matching("EnableControl"),
            (std::vector<std::string>{"EnableControl 1002 0", "EnableControl 1007 0", "EnableControl 1002 0",
                                      "EnableControl 1007 1"}));
  // The icon is added once and modified twice as the start-up goes on; the same data stays in the
  // tray, owned by the dialog's window.
  EXPECT_EQ(log.Matching("NotifyIcon"),
            (std::vector<std::string>{"NotifyIcon add icon=129 flags=7 tip=Vexa Display",
                                      "NotifyIcon modify icon=129 flags=7 tip=Vexa Display",
                                      "NotifyIcon modify icon=130 flags=7 tip=Vexa Display"}));
  const NotifyIconData& nid = desktop.TrayIcon()->data;
  EXPECT_EQ(nid.size, 488u);
  EXPECT_EQ(nid.window, dialog.Window());
  EXPECT_EQ(nid.id, 128u);
  EXPECT_EQ(nid.callbackMessage, 0x401u);
  // The wait cursor is shown once and taken down once over the whole start.
  EXPECT_EQ(log.Matching("BeginWaitCursor").size(), 1u);
  EXPECT_EQ(log.Matching("EndWaitCursor").size(), 1u);
  EXPECT_GT(device->FramesShown(), 0u);
  // The device rejected no frame and no header.
  EXPECT_EQ(device->BadFrames() + device->BadHeaders(), 0u);
  EXPECT_TRUE(dialog.Visible());
  // Both registry switches read 1 while the program runs; the exit paths expect them back at 0.
  EXPECT_EQ(Emulation(), (std::vector<std::optional<uint32_t>>{1u, 1u}));
  // The big and the small window icon are both the main frame icon.
  EXPECT_EQ(desktop.WindowIcon(dialog.Window(), true), IDR_MAINFRAME);
  EXPECT_EQ(desktop.WindowIcon(dialog.Window(), false), IDR_MAINFRAME);
}

// The About item joins the system menu only when the string table gives its text.
TEST(ProgramStart, TheSystemMenuGainsAbout) {
  struct Case {
    const char* name;
    std::optional<std::string> aboutText;  // nullopt: no such string
    std::vector<sim::SimMenuItem> items;
  };
  // Only a non-empty string adds the separator and the About item; an empty string counts as
  // missing.
  const std::vector<Case> cases = {
      {"string present", "About Vexa Display", {{kMfSeparator, 0, ""}, {kMfString, IDM_ABOUTBOX, "About Vexa Display"}}},
      {"string empty", "", {}},
      {"string missing", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig;
    rig.PlugDisk();
    if (c.aboutText.has_value()) {
      // The string table is set before the run, so the program sees the case's text when it fills
      // the system menu.
      rig.dialog.StringTable()[IDS_ABOUTBOX] = *c.aboutText;
    } else {
      rig.dialog.StringTable().erase(IDS_ABOUTBOX);
    }
    OsHandle window = kInvalidHandle;
    // The window handle is read through Do on the dialog's side during the run, then used after it
    // to look up that window's system menu.
    rig.dialog.Do([&] { window = rig.dialog.Window(); });
    rig.RunProgram();
    EXPECT_EQ(rig.desktop.SystemMenuItems(window), c.items);
  }
}

}  // namespace
}  // namespace vexa::test
