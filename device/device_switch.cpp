/*
 * Finds the device either as a removable drive that answers the identity query or as the bulk
 * device that the devcon tool lists, and switches it between the two. For mode 0, SetDeviceMode
 * sends the back-to-disk command over the bulk pipe. For mode 1, it sends the vendor SCSI switch
 * to the drive and then polls for the bulk device. The shared mode changes only on success, so
 * asking again for the current mode does nothing.
 */
#include "device/device_switch.h"

#include <algorithm>

#include "platform/text_format.h"

namespace vexa {
namespace {

// 41 attempts 500 ms apart, with a sleep before each check, give the bulk device 20.5 seconds to
// appear.
constexpr int kBulkWaitAttempts = 41;
constexpr uint32_t kBulkWaitMs = 500;
constexpr int kFirstExaminedDrive = 3;  // D:; A: to C: are never the device
constexpr int kLastDrive = 25;

}  // namespace

const char* DevconTool(bool windows64) { return windows64 ? kDevconTool64 : kDevconTool32; }

int CDeviceSwitch::SetDeviceMode(int mode) {
  // Any mode other than 0 or 1, or the mode already recorded, returns 0 without touching the
  // device.
  if ((mode != 0 && mode != 1) || mode == currentMode_.load()) return 0;
  int result = 0;
  if (mode == 0) {
    result = SendDeviceCommand(ports_.commandPipes, ports_.deviceFiles, kDeviceCommandBackToDisk);
  } else {
    // Polling starts only after the switch command was sent to a drive that was found and opened.
    if (SwitchToMiniMonitor() == 0) return 0;
    result = Trans2Minimonitor();
  }
  if (result != 0) currentMode_.store(mode);
  return result;
}

uint8_t CDeviceSwitch::GetDeviceState() {
  const int bulk = FindBulkDevice() != 0 ? kBulkDevicePresent : 0;
  // For example, the bulk device present and the disk on E: give 0x80 | 0x45 = 0xC5; with neither,
  // the byte is 0.
  return static_cast<uint8_t>(bulk | static_cast<unsigned char>(GetDriveLetter()));
}

char CDeviceSwitch::GetDriveLetter() {
  char letter = 0;
  FindDeviceDrive(kDeviceDriveId, &letter);
  return letter;
}

int CDeviceSwitch::FindDeviceDrive(const char* id, char* letter) {
  const uint32_t mask = ports_.drives.LogicalDrives();
  char found = 0;
  // Goes through D: to Z: by bit index in the logical-drive mask, checks only removable drives,
  // and stops at the first one whose answer matches id.
  for (int index = kFirstExaminedDrive; index <= kLastDrive && found == 0; ++index) {
    if ((mask & (1u << index)) == 0) continue;
    const char candidate = static_cast<char>('A' + index);
    const std::string root = FormatText("%c:\\", candidate);
    if (ports_.drives.DriveType(root.c_str()) != kDriveRemovable) continue;
    if (IsDeviceDrive(candidate, id) != 0) found = candidate;
  }
  if (letter != nullptr) *letter = found;
  return found != 0 ? 1 : 0;
}

OsHandle CDeviceSwitch::OpenDrive(char letter) {
  const std::string path = FormatText("\\\\.\\%c:", letter);
  return ports_.drives.OpenDrive(path.c_str());
}

int CDeviceSwitch::IsDeviceDrive(char letter, const char* id) {
  const OsHandle drive = OpenDrive(letter);
  if (drive == kInvalidHandle) return 0;
  DriveIdAnswer answer{};
  int result = 0;
  if (QueryDriveId(drive, answer) != 0) result = AnswerMatches(answer, id) ? 1 : 0;
  ports_.drives.CloseDrive(drive);
  return result;
}

int CDeviceSwitch::QueryDriveId(OsHandle drive, DriveIdAnswer& answer) {
  ScsiReply reply;
  const ScsiRequest request = IdentityQueryRequest(answer);
  return ports_.drives.PassThroughDirect(drive, request, reply) ? 1 : 0;
}

int CDeviceSwitch::SendScsiCommand(OsHandle drive, uint8_t* data, int length, const ScsiCdb& cdb) {
  if (drive == kInvalidHandle) return 1;
  ScsiReply reply;
  const ScsiRequest request =
      VendorRequest(cdb, kScsiIoctlDataOut, data, static_cast<uint32_t>(std::max(length, 0)));
  // Whether the call itself succeeded is not looked at: the device may
  // already be leaving the bus when the request completes.
  ports_.drives.PassThroughDirect(drive, request, reply);
  ReportScsiStatus(ports_.console, reply);
  return 0;
}

int CDeviceSwitch::SwitchToMiniMonitor() {
  const char letter = GetDriveLetter();
  // The letter is logged as a number, and it is 0 when no drive was found.
  ports_.console.Write(FormatText("%d\n", letter));
  if (letter == 0) return 0;
  const OsHandle drive = OpenDrive(letter);
  if (drive == kInvalidHandle) return 0;
  // The command's outcome is not checked; the switch counts as started once the drive was opened.
  SendScsiCommand(drive, nullptr, 0, kSwitchToMiniMonitorCdb);
  ports_.drives.CloseDrive(drive);
  return 1;
}

int CDeviceSwitch::Trans2Minimonitor() {
  ports_.console.Write("Trans2Minimonitor entry!");
  for (int attempt = 0; attempt < kBulkWaitAttempts; ++attempt) {
    ports_.clock.Sleep(kBulkWaitMs);
    if (FindBulkDevice() != 0) return 1;
  }
  ports_.messageBoxes.ShowMessage("Set interface to subdiplay fail!", probes_.Variant().messageTitle, kMbOk);
  return 0;
}

int CDeviceSwitch::FindBulkDevice() {
  const std::string commandLine =
      FormatText("%s find %s", DevconTool(probes_.IsWindows64()), kQuotedBulkHardwareId);
  std::string output;
  uint32_t error = 0;
  // A failure to run the tool is logged and also shown in a box, and the device then counts as
  // absent.
  if (!probes_.RunHidden(commandLine.c_str(), output, error)) {
    const std::string text = FormatText("ERROR: FindBulkDevice() --%d\n", static_cast<int>(error));
    ports_.console.Write(text);
    ports_.messageBoxes.ShowMessage(text.c_str(), nullptr, kMbOk);
    return 0;
  }
  return ParseFindOutput(output);
}

int CDeviceSwitch::ParseFindOutput(const std::string& text) {
  if (debugLog_) ports_.console.Write(text);
  // Output counts as a find only when it contains "found" and does not contain "No matching"; text
  // that has both phrases gives 0.
  return text.find("No matching") == std::string::npos && text.find("found") != std::string::npos ? 1 : 0;
}

}  // namespace vexa
