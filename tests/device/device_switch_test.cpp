/*
 * Tests DeviceSwitch against a simulated PC. The switch reads a state byte that combines
 * mini-monitor presence with the disk's drive letter, and scans drive letters with an identity
 * query. It then sends the switch command over SCSI and polls the finder tool until the bulk
 * device appears, or goes back to mass storage over pipes. Each test builds its objects through
 * the DeviceTest fixture. The fixture's deviceMode atomic holds the mode set by the last
 * successful switch, so separate Switch() objects see each other's result. A parameterised suite
 * checks that the finder tool name and the request layout follow the simulated bitness.
 */
#include "device/device_switch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/device/device_fixture.h"

namespace vexa {
namespace {

using sim::SimBitness;

// The finder command line expected on 32-bit Windows. The tests compare the recorded process list
// with it exactly.
constexpr char kFind32[] = "devcon_i386.exe find \"USB\\VID_1DE1&PID_5501\"";

// Counts finder runs by looking for " find ", with both spaces, in every recorded command line.
// Each comparison adds 0 or 1, so two finder lines and one batch line give 2.
size_t FinderRuns(const sim::SimPc& pc) {
  size_t runs = 0;
  for (const std::string& line : pc.processes.CommandLines()) runs += line.find(" find ") != std::string::npos;
  return runs;
}

using DeviceSwitchTest = DeviceTest;

// Each case gets a fresh DeviceRig so that plugs never carry over between cases. The expected byte
// ORs 0x80 when the mini-monitor is present with the disk's letter, for example 0x80 | 'Z' when
// both are plugged.
TEST_F(DeviceSwitchTest, StateByteTellsTheFourCasesApart) {
  struct Case {
    const char* name;
    std::function<void(DeviceRig&)> plug;
    uint8_t expected;
  };
  const std::vector<Case> cases = {
      {"no device", [](DeviceRig&) {}, 0},
      {"mini-monitor only", [](DeviceRig& t) { t.pc.PlugDevice(); }, 0x80},
      {"mass storage on F:", [](DeviceRig& t) { t.PlugDisk('F'); }, 'F'},
      {"both at once",
       [](DeviceRig& t) {
         t.pc.PlugDevice();
         t.PlugDisk('Z');
       },
       0x80 | 'Z'},
  };
  for (const Case& c : cases) {
    DeviceRig fresh;
    c.plug(fresh);
    EXPECT_EQ(fresh.Switch().GetDeviceState(), c.expected) << c.name;
    // Reading the state runs the finder exactly once, even with no device plugged, so the command
    // list holds only kFind32.
    EXPECT_EQ(fresh.pc.processes.CommandLines(), std::vector<std::string>{kFind32}) << c.name;
  }
}

// The scan skips non-removable drives and letters below D. It stops at the first letter whose
// identity query answers with the wanted id.
TEST_F(DeviceSwitchTest, DriveScanLooksOnlyAtRemovableDrivesFromDToZ) {
  // A: is a card reader, C: fixed, D: a CD drive (the PC's own drives).
  pc.drives.AddDrive('E', kDriveRemovable);  // a card reader that rejects the query
  pc.drives.AddDrive('F', sim::kDriveFixed);
  PlugDisk('C');  // would answer, but C: is never examined
  PlugDisk('H');
  PlugDisk('J');  // a second device: the first letter wins
  // The letter starts at 1 so that the check below can tell that FindDeviceDrive wrote it.
  char letter = 1;
  EXPECT_EQ(Switch().FindDeviceDrive(kDeviceDriveId, &letter), 1);
  EXPECT_EQ(letter, 'H');
  // Only E and H are opened. F is fixed and is skipped without opening, C lies outside D to Z, and
  // J is never reached because H matched first.
  EXPECT_EQ(pc.drives.OpenedLetters(), (std::vector<char>{'E', 'H'}));
  // Every handle the scan opened is closed again, including the one for E, whose query was
  // rejected.
  EXPECT_EQ(pc.drives.OpenHandleCount(), 0u);
}

// The disk answers its identity in upper case. GetDriveLetter lowers the wanted id before
// comparing, so it never matches this disk and returns 0.
TEST_F(DeviceSwitchTest, AnUpperCaseIdentityIsNotTheDevice) {
  sim::SimUsbDeviceConfig config;
  config.startInMiniMonitor = false;
  config.diskIdentity = "1DE1:1101";
  pc.PlugDevice(config);
  EXPECT_EQ(Switch().GetDriveLetter(), 0);
  // The wanted id is lower-cased, the answer is not.
  pc.drives.RemoveDrive('E');
  PlugDisk('G');
  EXPECT_EQ(Switch().IsDeviceDrive('G', "1DE1:1101"), 1);
  char letter = 1;
  EXPECT_EQ(Switch().FindDeviceDrive("1de1:1101", &letter), 1);
  EXPECT_EQ(letter, 'G');
}

// The single recorded request is the identity query that GetDriveLetter's scan sent to E. The
// fields checked here are fixed values the switch fills in.
TEST_F(DeviceSwitchTest, TheIdentityQueryCarriesItsFieldValues) {
  PlugDisk('E');
  ASSERT_EQ(Switch().GetDriveLetter(), 'E');
  const auto requests = pc.drives.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const ScsiRequest& r = requests[0].request;
  EXPECT_EQ(r.pathId, 0);
  EXPECT_EQ(r.targetId, 1);
  EXPECT_EQ(r.lun, 0);
  EXPECT_EQ(r.cdbLength, 16);
  EXPECT_EQ(r.senseInfoLength, 24);
  EXPECT_EQ(r.dataIn, kScsiIoctlDataIn);
  EXPECT_EQ(r.dataTransferLength, 16u);
  EXPECT_EQ(r.timeOutValue, 2u);
  EXPECT_EQ(r.cdb, (ScsiCdb{0xCC}));
  EXPECT_TRUE(requests[0].hadData);
  // The 32-bit product's layout: Length 44, sense data at 48.
  EXPECT_EQ(requests[0].buffer[0], 44);
  EXPECT_EQ(requests[0].buffer[24], 48);
}

// With deviceMode at 0, each of these modes returns 0 and touches nothing: no SCSI request, no
// finder run and no pipe opened. Mode 0 differs from the test further down, where deviceMode is 1.
TEST_F(DeviceSwitchTest, ModesOtherThanASwitchSendNothing) {
  PlugDisk('E');
  pc.PlugDevice();
  for (const int mode : {2, -1, 0}) {
    EXPECT_EQ(Switch().SetDeviceMode(mode), 0) << mode;
  }
  EXPECT_EQ(deviceMode.load(), 0);
  EXPECT_TRUE(pc.drives.Requests().empty());
  EXPECT_TRUE(pc.processes.CommandLines().empty());
  EXPECT_EQ(pipes.opened, 0);
}

TEST_F(DeviceSwitchTest, SwitchWaitsForTheBulkDeviceThenTheModeIsShared) {
  // The second argument is the simulated time before the switched device comes back. The clock
  // must reach at least 1800 ms before the switch succeeds.
  const auto device = PlugDisk('E', 1800);
  EXPECT_EQ(Switch().SetDeviceMode(1), 1);
  EXPECT_EQ(deviceMode.load(), 1);
  EXPECT_EQ(device->Personality(), sim::UsbPersonality::MiniMonitor);
  EXPECT_GE(pc.clock.NowMilliseconds(), 1800u);
  // The scan's identity query, then the switch command, both on E:.
  const auto requests = pc.drives.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].letter, 'E');
  EXPECT_EQ(requests[1].request.cdb, (ScsiCdb{0xFF, 0x02}));
  EXPECT_EQ(requests[1].request.dataIn, kScsiIoctlDataOut);
  EXPECT_EQ(requests[1].request.dataTransferLength, 0u);
  EXPECT_FALSE(requests[1].hadData);
  // The console starts with the drive letter in decimal, 69 being 'E', followed by the switch
  // message.
  EXPECT_EQ(pc.console.Text().substr(0, 27), "69\nTrans2Minimonitor entry!");
  // Each wait is half a second and ends with one finder run.
  EXPECT_EQ(pc.clock.TotalSleptMilliseconds(), FinderRuns(pc) * 500);
  // With 500 ms per wait, the 1800 ms return needs several waits. The test only requires at least
  // three.
  EXPECT_GE(FinderRuns(pc), 3u);
  EXPECT_TRUE(pc.messageBoxes.Shown().empty());

  // Another switch object knows the device is switched already.
  EXPECT_EQ(Switch().SetDeviceMode(1), 0);
  // No new request was sent. The shared deviceMode of 1 makes the second object skip the switch
  // command.
  EXPECT_EQ(pc.drives.Requests().size(), 2u);

  // Going back to mass storage sends one command byte through the pipes and closes them once. It
  // then resets deviceMode to 0, and the disk is present again.
  EXPECT_EQ(Switch().SetDeviceMode(0), 1);
  EXPECT_EQ(device->Commands(), std::vector<uint8_t>{0x50});
  EXPECT_EQ(device->Packets().back(), (std::vector<uint8_t>{0x40, 0x50, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(pipes.closed, 1);
  EXPECT_EQ(deviceMode.load(), 0);
  EXPECT_TRUE(device->DiskPresent());
}

// std::nullopt means the device never comes back. The switch gives up after 41 waits of 500 ms,
// 20500 ms in all, and shows one failure box with the rig's title.
TEST_F(DeviceSwitchTest, ADeviceThatNeverComesBackFailsAfter41Waits) {
  PlugDisk('E', std::nullopt);
  EXPECT_EQ(Switch().SetDeviceMode(1), 0);
  EXPECT_EQ(deviceMode.load(), 0);
  EXPECT_EQ(FinderRuns(pc), 41u);
  EXPECT_EQ(pc.clock.TotalSleptMilliseconds(), 41u * 500);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Set interface to subdiplay fail!"});
  EXPECT_EQ(pc.messageBoxes.Shown()[0].title, kTestTitle);
}

// With the finder tool uninstalled, every one of the 41 waits shows the finder error box with the
// default title. The final failure box brings the total to 42.
TEST_F(DeviceSwitchTest, AMissingFinderShowsItsErrorAtEveryWait) {
  pc.processes.Uninstall("devcon_i386.exe");
  PlugDisk('E', 0);
  EXPECT_EQ(Switch().SetDeviceMode(1), 0);
  const auto& shown = pc.messageBoxes.Shown();
  ASSERT_EQ(shown.size(), 42u);
  for (size_t i = 0; i < 41; ++i) {
    EXPECT_EQ(shown[i].text, "ERROR: FindBulkDevice() --2\n");
    EXPECT_EQ(shown[i].title, "Error");  // the default title
  }
  EXPECT_EQ(shown[41].text, "Set interface to subdiplay fail!");
  EXPECT_TRUE(pc.console.Contains("ERROR: FindBulkDevice() --2\n"));
}

// With only the mini-monitor plugged there is no drive letter, so the switch logs 0 and returns 0
// without running the finder.
TEST_F(DeviceSwitchTest, NoDiskMeansNoSwitch) {
  pc.PlugDevice();  // already in mini-monitor: no disk to send the switch to
  EXPECT_EQ(Switch().SetDeviceMode(1), 0);
  EXPECT_EQ(deviceMode.load(), 0);
  EXPECT_TRUE(pc.processes.CommandLines().empty());
  EXPECT_TRUE(pc.console.Contains("0\n"));
}

// A nonzero SCSI status on the switch command is only logged. SetDeviceMode still returns 1.
TEST_F(DeviceSwitchTest, ANonzeroScsiStatusIsLoggedAndTheSwitchStillCounts) {
  PlugDisk('E', 0);
  pc.drives.SetSwitchStatus(2);
  EXPECT_EQ(Switch().SetDeviceMode(1), 1);
  EXPECT_TRUE(pc.console.Contains("Scsi Status : 2\n"));
}

// With deviceMode at 1 and no device, the pipes are opened but never closed, the call returns 0
// and deviceMode stays 1.
TEST_F(DeviceSwitchTest, BackToMassStorageWithoutPipesKeepsTheMode) {
  deviceMode = 1;
  EXPECT_EQ(Switch().SetDeviceMode(0), 0);
  EXPECT_EQ(deviceMode.load(), 1);
  EXPECT_EQ(pipes.opened, 1);
  EXPECT_EQ(pipes.closed, 0);
}

// SendScsiCommand returns 1 only for the invalid handle. A valid handle whose command is refused
// returns 0 and logs the status.
TEST_F(DeviceSwitchTest, SendScsiCommandReportsOnlyTheInvalidHandle) {
  EXPECT_EQ(Switch().SendScsiCommand(kInvalidHandle, nullptr, 0, ScsiCdb{0xFF, 0x02}), 1);
  PlugDisk('E');
  const OsHandle drive = pc.drives.OpenDrive("\\\\.\\E:");
  EXPECT_EQ(Switch().SendScsiCommand(drive, nullptr, 0, ScsiCdb{0x12}), 0);
  pc.drives.CloseDrive(drive);
  EXPECT_TRUE(pc.console.Contains("Scsi Status : 2\n"));  // the disk refused the unknown command
}

// ParseFindOutput returns 1 only when the text contains "found" in that exact case and does not
// contain "No matching" anywhere, even on another line.
TEST_F(DeviceSwitchTest, FinderOutputJudgements) {
  struct Case {
    const char* text;
    int found;
  };
  const Case cases[] = {
      {"No matching devices found.\r\n", 0},
      {"USB\\VID_1DE1&PID_5501\\0000 : Vexa USB Device\r\n1 matching device(s) found.\r\n", 1},
      {"found", 1},
      {"", 0},
      {"devcon_i386 failed.\r\n", 0},
      {"1 matching device(s) Found.\r\n", 0},  // case-sensitive
      {"No matching in one line, found in another", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Switch().ParseFindOutput(c.text), c.found) << c.text;
  // A default Switch() prints nothing while parsing. Switch(true) echoes the finder output to the
  // console unchanged.
  EXPECT_TRUE(pc.console.Text().empty());
  Switch(true).ParseFindOutput("No matching devices found.\r\n");
  EXPECT_EQ(pc.console.Text(), "No matching devices found.\r\n");
}

// Each parameter pairs a simulated bitness with the finder command line expected for it.
class DeviceSwitchBitnessTest : public testing::TestWithParam<std::pair<SimBitness, const char*>> {};

TEST_P(DeviceSwitchBitnessTest, FinderToolAndRequestLayoutFollowTheBitness) {
  DeviceRig t(GetParam().first);
  t.pc.PlugDevice();
  t.PlugDisk('E');
  EXPECT_EQ(t.Switch().GetDeviceState(), 0x80 | 'E');
  EXPECT_EQ(t.pc.processes.CommandLines(), std::vector<std::string>{GetParam().second});
  // Only the 64-bit build uses the 56-byte request. A 32-bit program on 64-bit Windows keeps the
  // 44-byte layout.
  const size_t length = GetParam().first == SimBitness::Windows64Program64 ? 56 : 44;
  EXPECT_EQ(t.pc.drives.Requests().at(0).buffer[0], length);
}

// Windows64Program32 still expects the amd64 finder, so the tool follows Windows' bitness rather
// than the program's.
INSTANTIATE_TEST_SUITE_P(
    Bitness, DeviceSwitchBitnessTest,
    testing::Values(std::make_pair(SimBitness::Windows32, kFind32),
                    std::make_pair(SimBitness::Windows64Program32, "devcon_amd64.exe find \"USB\\VID_1DE1&PID_5501\""),
                    std::make_pair(SimBitness::Windows64Program64, "devcon_amd64.exe find \"USB\\VID_1DE1&PID_5501\"")));

}  // namespace
}  // namespace vexa
