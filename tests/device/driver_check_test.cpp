/*
 * Tests DriverCheck through the DriverRig fixture on a simulated PC. CheckDriver first looks for
 * the bulk driver's registry marker. If the marker is absent, it reads the device state, asks for
 * a device until one is there, switches a device that has its disk, and writes and runs
 * install_bulk.bat. It then makes sure the mirror display exists, installing it with
 * install_auxdisp.bat and offering a reboot. Failures show message boxes and make CheckDriver
 * return 0. RebootSystem and the debug logging to result.txt are checked on their own.
 */
#include "device/driver_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/text_format.h"
#include "tests/device/driver_rig.h"

namespace vexa {
namespace {

using sim::SimBitness;

// Expected contents of install_bulk.bat and install_auxdisp.bat on 32-bit Windows: one line each,
// ending in CRLF.
constexpr char kBulkLine32[] = "devcon_i386.exe update usbvexadisplay.inf \"USB\\VID_1DE1&PID_5501\"\r\n";
constexpr char kMirrorLine32[] = "devcon_i386.exe install auxdispmirr.inf Farrowtech_auxdispproductmirr\r\n";

// Combines gtest's Test with DriverRig so that pc, check and the helpers can be used directly.
class DriverCheckTest : public testing::Test, public DriverRig {};

// The default rig has the marker, so CheckDriver returns 1 without starting a process or writing a
// batch file, and logs only its debugger line.
TEST_F(DriverCheckTest, AnInstalledPackageNeedsNothing) {
  EXPECT_EQ(check.CheckDriver(), 1);
  EXPECT_TRUE(pc.processes.Started().empty());
  EXPECT_EQ(pc.rebootPrompt.asked, 0);
  EXPECT_FALSE(pc.files.Exists("install_bulk.bat"));
  EXPECT_FALSE(pc.files.Exists("result.txt"));
  EXPECT_EQ(pc.debugger.Text(), "=====FindBulkDriver===== \r\n");
}

// FindBulkDriver succeeds only when the zero-serial instance key holds the expected description. A
// matching description under another instance key does not count, and a wrong description
// elsewhere does not hurt.
TEST(DriverCheck, BulkDriverMarker) {
  // Path of the simulator's marker key, whose DeviceDesc the cases change.
  const std::string zeros = sim::kSimBulkDriverKey;
  const std::string other = std::string(kUsbKey) + "\\5&1234ABCD&0&2";
  struct Case {
    const char* name;
    std::function<void(sim::SimPc&)> setUp;
    int found;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"installed", [](sim::SimPc&) {}, 1, nullptr},
      {"plain description", [&](sim::SimPc& pc) { pc.registry.SetText(zeros, "DeviceDesc", "Vexa USB Device"); }, 1,
       nullptr},
      {"no USB key", [](sim::SimPc& pc) { pc.registry.DeleteKey(kUsbKey); }, 0, "[1536]\n"},
      {"another description", [&](sim::SimPc& pc) { pc.registry.SetText(zeros, "DeviceDesc", "USB Device"); }, 0,
       "[1559]\n"},
      {"description too long for its buffer",
       [&](sim::SimPc& pc) { pc.registry.SetText(zeros, "DeviceDesc", std::string(120, ' ') + "Vexa USB"); }, 0,
       "[1559]\n"},
      {"only another serial number",
       [&](sim::SimPc& pc) {
         pc.registry.DeleteKey(zeros);
         pc.registry.SetText(other, "DeviceDesc", "Vexa USB Device");
       },
       0, "[1559]\n"},
      {"another serial number first", [&](sim::SimPc& pc) { pc.registry.SetText(other, "DeviceDesc", "x"); }, 1,
       nullptr},
      {"instance key refuses to open", [&](sim::SimPc& pc) { pc.registry.FailOpen(zeros); }, 0, "[1578]\n"},
  };
  for (const Case& c : cases) {
    DriverRig rig;
    c.setUp(rig.pc);
    EXPECT_EQ(rig.check.FindBulkDriver(), c.found) << c.name;
    // A found driver writes nothing to the console. Each failure writes a line that starts
    // "Error--" and ends in a bracketed code. The missing USB key gives one code, a wrong or
    // overlong description another, and an instance key that will not open a third.
    if (c.logged == nullptr) {
      EXPECT_TRUE(rig.pc.console.Text().empty()) << c.name;
    } else {
      EXPECT_TRUE(rig.pc.console.Text().starts_with("Error--")) << c.name;
      EXPECT_TRUE(rig.pc.console.Text().ends_with(c.logged)) << c.name << rig.pc.console.Text();
    }
  }
}

// With the marker removed, the state byte decides the path. A device with only the mini-monitor is
// installed without a switch. A disk, alone or with the mini-monitor, is switched first, which
// leaves deviceMode at 1. Every case writes and runs the batch, gets the marker back, shows no box
// and offers no reboot.
TEST(DriverCheck, BulkInstallSwitchesOnlyADeviceThatHasItsDisk) {
  struct Case {
    const char* name;
    std::function<void(DriverRig&)> plug;
    int state;
    bool switched;
  };
  const std::vector<Case> cases = {
      {"mini-monitor only", [](DriverRig& r) { r.pc.PlugDevice(); }, 0x80, false},
      {"mass storage", [](DriverRig& r) { r.PlugDisk('E', 700); }, 'E', true},
      {"both at once",
       [](DriverRig& r) {
         r.pc.PlugDevice();
         r.PlugDisk('F', 700);
       },
       0x80 | 'F', true},
  };
  for (const Case& c : cases) {
    DriverRig rig;
    rig.RemoveMarker();
    c.plug(rig);
    EXPECT_EQ(rig.check.CheckDriver(), 1) << c.name;
    EXPECT_EQ(rig.Switched(), c.switched) << c.name;
    EXPECT_EQ(rig.deviceMode.load(), c.switched ? 1 : 0) << c.name;
    EXPECT_EQ(rig.FileText("install_bulk.bat"), kBulkLine32) << c.name;
    EXPECT_TRUE(rig.MarkerPresent()) << c.name;  // devcon installed the driver
    // After a switch an extra debugger line falls between these two lines, so they appear adjacent
    // only when no switch happened.
    EXPECT_TRUE(rig.pc.debugger.Contains("=====InstallBulkDriver===== \r\n=====CheckDriver===== \r\n") !=
                c.switched)
        << c.name;
    EXPECT_EQ(rig.pc.debugger.Contains(" check bulkmass storage Mode \r\n"), c.switched) << c.name;
    EXPECT_TRUE(rig.MessageTexts().empty()) << c.name;
    EXPECT_EQ(rig.pc.rebootPrompt.asked, 0) << c.name;
    // The state is logged in decimal. For example, 0x80 | 'F' is 128 + 70 = 198.
    EXPECT_TRUE(rig.pc.console.Contains(FormatText("InstallDriver--devinfo = %d\n", c.state))) << c.name;
  }
}

TEST_F(DriverCheckTest, WithoutADeviceTheUserIsAskedUntilOneIsThere) {
  RemoveMarker();
  // The callback plugs the device while the second box is showing. The first answer therefore
  // finds no device and the loop asks again, and after the second answer the state is 128.
  pc.messageBoxes.WhileShown([&](const sim::ShownMessage&) {
    if (pc.messageBoxes.Shown().size() == 2) pc.PlugDevice();
  });
  EXPECT_EQ(check.CheckDriver(), 1);
  const auto& shown = pc.messageBoxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Please connect device to continue install...!");
  // The prompt combines OK/Cancel buttons with the information icon.
  EXPECT_EQ(shown[0].style, kMbOkCancel | kMbIconInformation);
  EXPECT_EQ(shown[0].title, kTestTitle);
  const std::string console = pc.console.Text();
  EXPECT_LT(console.find("InstallDriver--devinfo = 0\n"), console.find("InstallDriver--devinfo = 128\n"));
  EXPECT_NE(console.find("InstallDriver--devinfo = 128\n"), std::string::npos);
  EXPECT_TRUE(MarkerPresent());
}

TEST_F(DriverCheckTest, CancellingTheConnectPromptEndsTheProgram) {
  RemoveMarker();
  // A Cancel answer ends CheckDriver with 0 before any batch file is written.
  pc.messageBoxes.QueueAnswer(kIdCancel);
  EXPECT_EQ(check.CheckDriver(), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please connect device to continue install...!"});
  EXPECT_FALSE(pc.files.Exists("install_bulk.bat"));
}

TEST_F(DriverCheckTest, AFailedSwitchStopsTheInstall) {
  RemoveMarker();
  // std::nullopt keeps the switched device from ever returning. The switch's failure box comes
  // first, then CheckDriver's own.
  PlugDisk('E', std::nullopt);
  EXPECT_EQ(check.CheckDriver(), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Set interface to subdiplay fail!", "Switch to bulk Failure!"}));
  EXPECT_FALSE(pc.files.Exists("install_bulk.bat"));
}

TEST_F(DriverCheckTest, ABatchFileThatCannotBeWrittenFailsTheInstall) {
  RemoveMarker();
  pc.PlugDevice();
  // When the batch file cannot be opened, two boxes follow: one for the open and one for the
  // failed install.
  pc.files.FailOpen("install_bulk.bat");
  EXPECT_EQ(check.CheckDriver(), 0);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Can't open install_bulk.bat", "Install Vexa USB Driver fail!"}));
}

// With the mirror missing, CheckDriver writes and runs install_auxdisp.bat, which recreates the
// mirror, and asks about a reboot once. The interpreted command is the file's line without its
// CRLF. A Cancel answer makes no exit request.
TEST_F(DriverCheckTest, AMissingMirrorDisplayIsInstalledAndARebootOffered) {
  pc.display.RemoveDevice(kMirrorDisplayString);
  pc.rebootPrompt.answer = kIdCancel;
  EXPECT_EQ(check.CheckDriver(), 1);
  EXPECT_EQ(FileText("install_auxdisp.bat"), kMirrorLine32);
  EXPECT_NE(pc.display.Find(kMirrorDisplayString), nullptr);
  EXPECT_EQ(pc.rebootPrompt.asked, 1);
  EXPECT_EQ(pc.processes.CommandLines(), std::vector<std::string>{"install_auxdisp.bat"});
  EXPECT_EQ(pc.processes.InterpretedCommands(),
            std::vector<std::string>{"devcon_i386.exe install auxdispmirr.inf Farrowtech_auxdispproductmirr"});
  EXPECT_TRUE(pc.shutdown.ExitRequests().empty());
}

// The check is built in its own scope so that its destructor waits before the exit request is
// read. An accepted prompt enables the shutdown privilege and asks for a forced reboot after at
// least two seconds of sleep.
TEST(DriverCheck, AnAcceptedRebootComesTwoSecondsLaterWhileTheProgramStarts) {
  DriverRig rig;
  rig.pc.display.RemoveDevice(kMirrorDisplayString);
  rig.pc.rebootPrompt.answer = kIdOk;
  // Taken after the rig is set up, so the difference counts only sleeps made by the check.
  const uint64_t before = rig.pc.clock.TotalSleptMilliseconds();
  {
    DriverCheck check(rig.CheckPorts(), rig.SwitchPorts(), rig.probes, rig.batch, rig.display, rig.deviceMode, false);
    EXPECT_EQ(check.CheckDriver(), 1);
  }  // the check waits for its worker
  EXPECT_EQ(rig.pc.shutdown.ExitRequests(), std::vector<uint32_t>{kEwxReboot | kEwxForce});
  EXPECT_EQ(rig.pc.shutdown.EnabledPrivileges(), std::vector<std::string>{"SeShutdownPrivilege"});
  EXPECT_GE(rig.pc.clock.TotalSleptMilliseconds() - before, 2000u);
}

TEST_F(DriverCheckTest, AMirrorInstallThatCannotRunEndsTheProgramWithoutAPrompt) {
  pc.display.RemoveDevice(kMirrorDisplayString);
  // A mirror batch that cannot be opened shows two boxes and returns 0 without reaching the reboot
  // prompt.
  pc.files.FailOpen("install_auxdisp.bat");
  EXPECT_EQ(check.CheckDriver(), 0);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"Can't open install_auxdisp.bat", "Install Vexa VGA Driver fail!"}));
  EXPECT_EQ(pc.rebootPrompt.asked, 0);
}

// The reboot prompt follows only a mirror install. A bulk install alone never asks.
TEST_F(DriverCheckTest, ABulkInstallAloneOffersNoReboot) {
  RemoveMarker();
  pc.PlugDevice();
  EXPECT_EQ(check.CheckDriver(), 1);
  EXPECT_EQ(pc.rebootPrompt.asked, 0);
}

// Both 64-bit cases name the amd64 tool in both batch files. Either install then succeeds.
TEST(DriverCheck, SixtyFourBitWindowsNamesTheAmd64Tool) {
  for (const SimBitness bitness : {SimBitness::Windows64Program32, SimBitness::Windows64Program64}) {
    DriverRig rig(bitness);
    rig.RemoveMarker();
    rig.pc.display.RemoveDevice(kMirrorDisplayString);
    rig.pc.PlugDevice();
    EXPECT_EQ(rig.check.CheckDriver(), 1);
    EXPECT_EQ(rig.FileText("install_bulk.bat"),
              "devcon_amd64.exe update usbvexadisplay.inf \"USB\\VID_1DE1&PID_5501\"\r\n");
    EXPECT_EQ(rig.FileText("install_auxdisp.bat"),
              "devcon_amd64.exe install auxdispmirr.inf Farrowtech_auxdispproductmirr\r\n");
    // Only the tool of Windows' own bitness can install drivers there.
    EXPECT_TRUE(rig.MarkerPresent());
    EXPECT_NE(rig.pc.display.Find(kMirrorDisplayString), nullptr);
  }
}

// Without debug, findbulk.bat is deleted and the old result.txt is left alone. With debug,
// findbulk.bat is kept and result.txt is replaced by the console log, whose lines end in CRLF
// there.
TEST(DriverCheck, TheDebugSettingSendsTheConsoleToResultTxtAndKeepsFindbulk) {
  for (const bool debug : {false, true}) {
    DriverRig rig(SimBitness::Windows32, debug);
    rig.RemoveMarker();
    rig.pc.PlugDevice();
    rig.pc.files.WriteContents("findbulk.bat", {'x'});
    rig.pc.files.WriteContents("result.txt", {'o', 'l', 'd'});
    EXPECT_EQ(rig.check.CheckDriver(), 1);
    EXPECT_EQ(rig.pc.files.Exists("findbulk.bat"), debug);
    if (debug) {
      const std::string log = rig.FileText("result.txt");
      EXPECT_TRUE(log.starts_with("Error--")) << log;  // the missing marker
      EXPECT_NE(log.find("InstallDriver--devinfo = 128\r\n"), std::string::npos) << log;
      EXPECT_NE(log.find("MyhellExecute install_bulk.bat\r\nMyhellExecute end\r\n"), std::string::npos) << log;
    } else {
      EXPECT_EQ(rig.FileText("result.txt"), "old");
    }
  }
}

// RebootSystem returns 1 and makes one exit request for a reboot or a shutdown. Failing to get the
// token, or an adjust error such as 1300 in the "privilege not held" case, returns 0 before any
// request.
TEST(DriverCheck, RebootSystem) {
  struct Case {
    const char* name;
    bool failToken;
    uint32_t adjustError;
    int shutdown;
    int result;
    std::vector<uint32_t> requests;
  };
  const Case cases[] = {
      {"reboot", false, 0, 0, 1, {6}},
      {"shutdown", false, 0, 1, 1, {5}},
      {"no token", true, 0, 0, 0, {}},
      {"privilege not held", false, 1300, 0, 0, {}},
  };
  for (const Case& c : cases) {
    DriverRig rig;
    rig.pc.shutdown.FailToken(c.failToken);
    rig.pc.shutdown.SetAdjustError(c.adjustError);
    EXPECT_EQ(rig.check.RebootSystem(c.shutdown), c.result) << c.name;
    EXPECT_EQ(rig.pc.shutdown.ExitRequests(), c.requests) << c.name;
  }
}

}  // namespace
}  // namespace vexa
