/*
 * Runs devcon command lines and batch files on a simulated PC and checks their exact console
 * output, exit codes and effects on the registry and the display list. Each test uses virtual time
 * and plugs in the simulated USB device as needed. The last test follows the device as it drops
 * its disk and returns after a switch.
 */
#include "platform/sim/sim_devcon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_pc.h"

namespace vexa::sim {
namespace {

// Runs a command line on the simulated PC to its end and returns its output.
std::string RunToEnd(SimPc& pc, const char* commandLine, int* exitCode = nullptr) {
  // Starts the command line with piped output, resumes it, and collects output until it ends. The
  // exit code is taken from the most recently started process, or -1 if none was recorded.
  uint32_t error = 0;
  auto process = pc.processes.StartPiped(commandLine, error);
  EXPECT_NE(process, nullptr) << commandLine << " error " << error;
  if (process == nullptr) return {};
  process->Resume();
  std::string output;
  while (!process->WaitForEnd(1000)) process->DrainOutput(output);
  process->DrainOutput(output);
  if (exitCode != nullptr) *exitCode = pc.processes.Started().back().exitCode.value_or(-1);
  return output;
}

// The USB instance id is 54 characters and is padded to a 60-column field before the colon. A
// 17-character ROOT\DISPLAY id gets 43 spaces.
const std::string kPad(60 - 54, ' ');

TEST(SimDevcon, FindListsTheBulkDeviceWithItsDescription) {
  SimPc pc;
  pc.clock.UseVirtualTime();
  // Before the device is plugged in, find reports no match.
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe find \"USB\\VID_1DE1&PID_5501\""), "No matching devices found.\r\n");
  pc.PlugDevice();
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe find \"USB\\VID_1DE1&PID_5501\""),
            "USB\\VID_1DE1&PID_5501\\00000000000000000000000000000000" + kPad +
                ": Vexa USB Device\r\n1 matching device(s) found.\r\n");
  pc.registry.DeleteKey("SYSTEM\\CurrentControlSet\\Enum\\USB");
  // With the USB enumeration key deleted, find still lists the device, now under the description
  // "Mini Monitor".
  EXPECT_NE(RunToEnd(pc, "devcon_i386.exe find \"USB\\VID_1DE1&PID_5501\"").find(": Mini Monitor\r\n"), std::string::npos);
}

TEST(SimDevcon, UpdateInstallAndRemove) {
  SimPc pc;
  pc.clock.UseVirtualTime();
  // With the enumeration key gone, update has no device to act on and exits with code 2.
  pc.registry.DeleteKey("SYSTEM\\CurrentControlSet\\Enum\\USB");
  int exitCode = -1;
  const std::string updating =
      "Updating drivers for USB\\VID_1DE1&PID_5501 from C:\\Program Files\\Vexa Display\\usbvexadisplay.inf.\r\n";
  // No device to update.
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe update usbvexadisplay.inf \"USB\\VID_1DE1&PID_5501\"", &exitCode),
            updating + "devcon_i386 failed.\r\n");
  EXPECT_EQ(exitCode, 2);
  pc.PlugDevice();
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe update usbvexadisplay.inf \"USB\\VID_1DE1&PID_5501\"", &exitCode),
            updating + "Drivers installed successfully.\r\n");
  EXPECT_EQ(exitCode, 0);
  // A successful update records the device description in the bulk driver's registry key.
  EXPECT_EQ(pc.registry.Text(kSimBulkDriverKey, "DeviceDesc"), "@oem3.inf,%vexa.devicedesc%;Vexa USB Device");

  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe remove -r Farrowtech_auxdispproductmirr"),
            "ROOT\\DISPLAY\\0000" + std::string(60 - 17, ' ') + ": Removed\r\n1 device(s) were removed.\r\n");
  EXPECT_EQ(pc.display.Find("Vexa Display Mirror"), nullptr);
  // A second remove finds nothing left to remove.
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe remove -r Farrowtech_auxdispproductmirr"), "No devices were removed.\r\n");
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe install auxdispmirr.inf Farrowtech_auxdispproductmirr"),
            "Device node created. Install is complete when drivers are installed...\r\n"
            "Updating drivers for Farrowtech_auxdispproductmirr from C:\\Program Files\\Vexa "
            "Display\\auxdispmirr.inf.\r\nDrivers installed successfully.\r\n");
  EXPECT_NE(pc.display.Find("Vexa Display Mirror"), nullptr);
  pc.files.Delete("auxdispmirr.inf");
  // Install fails once the .inf file it names has been deleted.
  EXPECT_EQ(RunToEnd(pc, "devcon_i386.exe install auxdispmirr.inf Farrowtech_auxdispproductmirr"),
            "devcon_i386 failed.\r\n");
}

TEST(SimDevcon, ToolsOfTheWrongBitness) {
  SimPc windows32;
  uint32_t error = 0;
  // A 32-bit system refuses the 64-bit tool outright, reporting kErrorBadExeFormat.
  EXPECT_EQ(windows32.processes.StartPiped("devcon_amd64.exe find x", error), nullptr);
  EXPECT_EQ(error, kErrorBadExeFormat);
  SimPc windows64(SimBitness::Windows64Program32);
  windows64.clock.UseVirtualTime();
  windows64.PlugDevice();
  // When a 32-bit program runs on 64-bit Windows, update fails but find still works.
  EXPECT_EQ(RunToEnd(windows64, "devcon_i386.exe update usbvexadisplay.inf \"USB\\VID_1DE1&PID_5501\""),
            "devcon_i386 failed.\r\n");
  EXPECT_NE(RunToEnd(windows64, "devcon_i386.exe find \"USB\\VID_1DE1&PID_5501\"").find("1 matching"), std::string::npos);
}

TEST(SimCommandInterpreter, BatchLinesEchoAndRun) {
  SimPc pc;
  pc.clock.UseVirtualTime();
  const std::string line = "devcon_i386.exe find Farrowtech_auxdispproduct";
  std::vector<uint8_t> bytes(line.begin(), line.end());
  bytes.insert(bytes.end(), {'\r', '\n'});
  pc.files.WriteContents("find.bat", bytes);
  int exitCode = -1;
  // A batch line is echoed after a blank line and the prompt for the current folder, and then it
  // runs.
  EXPECT_EQ(RunToEnd(pc, "find.bat", &exitCode), "\r\nC:\\Program Files\\Vexa Display>" + line + "\r\n" +
                                                "ROOT\\DISPLAY\\0001" + std::string(60 - 17, ' ') +
                                                ": Vexa Display\r\n1 matching device(s) found.\r\n");
  EXPECT_EQ(exitCode, 0);
  // An unquoted "&" ends a command, as cmd reads it.
  pc.files.WriteContents("split.bat", {'a', '&', 'b', '\r', '\n'});
  // The unknown command b exits with code 9009, which becomes the batch file's exit code.
  EXPECT_NE(RunToEnd(pc, "split.bat", &exitCode).find("'b' is not recognized"), std::string::npos);
  EXPECT_EQ(exitCode, 9009);
  // Every command the interpreter ran is recorded, including both halves of the split line.
  EXPECT_EQ(pc.processes.InterpretedCommands(), (std::vector<std::string>{line, "a", "b"}));
}

TEST(SimDeviceDisk, LeavesOnTheSwitchAndReturnsAsTheBulkDeviceOnTime) {
  SimPc pc;
  pc.clock.UseVirtualTime();
  SimUsbDeviceConfig config;
  config.startInMiniMonitor = false;
  config.bulkAppearsAfterMs = 1000;
  const auto device = pc.PlugDevice(config);
  // Drive E is bit 4 of the logical-drive mask, and it must be present while the device shows its
  // disk.
  EXPECT_NE(pc.drives.LogicalDrives() & (1u << ('E' - 'A')), 0u);
  device->ReceiveSwitchCommand();
  EXPECT_EQ(device->Personality(), UsbPersonality::Switching);
  // Once the switch command arrives, the drive disappears and can no longer be opened.
  EXPECT_EQ(pc.drives.LogicalDrives() & (1u << ('E' - 'A')), 0u);
  EXPECT_EQ(pc.drives.OpenDrive("\\\\.\\E:"), kInvalidHandle);
  // After 999 of the configured 1000 milliseconds the interface is still absent, and it appears on
  // the very next millisecond.
  pc.clock.Sleep(999);
  EXPECT_FALSE(device->PresentsInterface());
  pc.clock.Sleep(1);
  EXPECT_TRUE(device->PresentsInterface());
  EXPECT_EQ(device->Personality(), UsbPersonality::MiniMonitor);
}

}  // namespace
}  // namespace vexa::sim
