// The display control and the USB transport over the real Windows API, as far
// as Wine can take them: the registry port, the registry steps of attach and
// detach (with a stand-in mirror display, which Wine lacks), the
// missing-driver path with its message box, the settings of Wine's screen, and
// a PC without the device.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "check_list.h"
#include "device/display_control.h"
#include "engine/usb_transport.h"
#include "message_box_answerer.h"
#include "platform/win32/win32_pc.h"

namespace {

using namespace vexa;

// A mirror display adapter as its driver would present it, recording the
// modes it is given instead of changing Wine's screen.
class StandInMirror final : public DisplayDevices, public DisplaySettings {
 public:
  // Reports a single adapter. Index 0 is filled in with the mirror string and a service key path,
  // and every higher index returns false, so any enumeration ends after one device.
  bool DisplayDevice(uint32_t index, DisplayDeviceInfo& device) override {
    if (index > 0) return false;
    device.deviceName = "\\\\.\\DISPLAYV1";
    device.deviceString = kMirrorDisplayString;
    device.deviceKey = "\\Registry\\Machine\\System\\CurrentControlSet\\Services\\auxdispproduct\\Device0";
    return true;
  }
  // Sets only the size field and ignores the device name and source, so a later change starts from
  // a mode that is otherwise as DevMode's default leaves it.
  bool ReadSettings(const char*, SettingsSource, DevMode& mode) override {
    mode.size = kDevModeSize;
    return true;
  }
  // Records each requested mode and always reports success, so a check can count the display
  // changes an attach or detach tried without touching Wine's screen.
  int32_t ChangeSettings(const char*, const DevMode& mode, uint32_t) override {
    modes.push_back(mode);
    return kDispChangeSuccessful;
  }
  int32_t SystemMetric(int) override { return 0; }

  // One entry per ChangeSettings call, in call order; CheckRegistryRefused requires it to stay
  // empty.
  std::vector<DevMode> modes;
};

// PauseCapture returns 1 and RemoveStreamTarget returns 0 for any handle, with nothing to pause or
// remove.
class NoCapture final : public CaptureControl {
 public:
  int PauseCapture() override { return 1; }
  int RemoveStreamTarget(OsHandle) override { return 0; }
};

// RRF_RT_REG_DWORD makes the read fail when the value exists with another type, so a true result
// means a DWORD was stored into value.
bool ReadAttachFlag(const std::string& keyPath, DWORD& value) {
  DWORD size = sizeof(value);
  return RegGetValueA(HKEY_LOCAL_MACHINE, keyPath.c_str(), kAttachToDesktop, RRF_RT_REG_DWORD, nullptr, &value,
                      &size) == ERROR_SUCCESS;
}

// The tree is deleted before and after, so a value left by an earlier run cannot make a read-back
// pass.
void CheckRegistryPort(CheckList& checks, win32::Win32Pc& pc) {
  const std::string path = "SOFTWARE\\VexaDisplayWineCheck";
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
  DWORD value = 99;
  {
    // The inner block destroys key and device before the final RegDeleteTreeA removes the tree.
    std::unique_ptr<RegistryKey> key = pc.registry.CreateLocalMachineKey(path.c_str());
    checks.Check(key != nullptr, "RegCreateKeyA makes a key below HKEY_LOCAL_MACHINE");
    // An early return leaves the key behind; the next run's first delete removes it.
    if (key == nullptr) return;
    std::unique_ptr<RegistryKey> device = key->CreateSubKey("DEVICE0");
    checks.Check(device != nullptr, "and a subkey below it");
    if (device == nullptr) return;
    checks.Check(device->SetDword(kAttachToDesktop, 1), "Attach.ToDesktop = 1 is written");
    // Reads through RegGetValueA rather than the port, so the write is confirmed independently of
    // the port's own code.
    checks.Check(ReadAttachFlag(path + "\\DEVICE0", value) && value == 1, "and reads back as a DWORD 1");
    checks.Check(device->SetDword(kAttachToDesktop, 0), "Attach.ToDesktop = 0 is written");
    checks.Check(ReadAttachFlag(path + "\\DEVICE0", value) && value == 0, "and reads back as a DWORD 0");
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
}

// Wine keeps "Hardware Profiles\Current" volatile, so RegCreateKeyA below it
// fails (ERROR_CHILD_MUST_BE_VOLATILE): the attach stops at its first registry
// step, before any display change.
void CheckRegistryRefused(CheckList& checks, win32::Win32Pc& pc) {
  StandInMirror mirror;
  std::atomic<int32_t> displayMode{0};
  DisplayControl control({mirror, mirror, pc.registry, pc.console, pc.messageBoxes}, displayMode, true);
  // An attach reports failure as 0; the empty modes list shows it stopped before any display
  // change.
  checks.Check(control.AttachDisplayDevice(1, 1024, 768) == 0, "attach fails when the service key can't be created");
  checks.Check(mirror.modes.empty(), "and no display change is made");
  // Called with 0, 0, 0 this is the detach path, which must also stop at the registry and change
  // nothing.
  checks.Check(control.AttachDisplayDevice(0, 0, 0) == 0 && mirror.modes.empty(), "the same for detach");
}

void CheckMissingDriver(CheckList& checks, win32::Win32Pc& pc) {
  std::atomic<int32_t> displayMode{0};
  DisplayControl control({pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes}, displayMode, false);
  // Wine lists no adapter with the mirror string; the check at 98 shows the same search does find
  // a string Wine lists, so a 0 here is not a search that always fails.
  checks.Check(control.IsDisplayDevicePresent(kMirrorDisplayString) == 0, "Wine has no mirror display");
  DisplayDeviceInfo first;
  const bool listed = pc.display.DisplayDevice(0, first);
  checks.Check(listed, "Wine has a display device: " + first.deviceString);
  checks.Check(control.IsDisplayDevicePresent(first.deviceString.c_str()) != 0, "and it is found by its string");

  // Must exist before the attach: the driver-missing box is modal, and the attach returns only
  // after the answerer's thread presses its button.
  MessageBoxAnswerer user;
  checks.Check(control.AttachDisplayDevice(1, 640, 480) == 0, "attach without the driver fails");
  const std::vector<AnsweredBox> boxes = user.Answered();
  checks.Check(boxes.size() == 1, "one message box was shown");
  // Guarded so a wrong count never indexes an empty vector.
  if (boxes.size() == 1) {
    checks.Check(boxes[0].text == "No AuxDisp driver found", "its text: " + boxes[0].text);
    checks.Check(boxes[0].title.empty(), "its title is empty: \"" + boxes[0].title + "\"");
  }
}

// The settings port reads the mode of Wine's screen.
void CheckDisplaySettings(CheckList& checks, win32::Win32Pc& pc) {
  DevMode current;
  // A null device name selects the primary display.
  checks.Check(pc.display.ReadSettings(nullptr, SettingsSource::Current, current), "the primary's current mode is read");
  // Width and height must equal the screen metrics, and a depth of 0 bits per pixel would mean no
  // mode was filled in.
  checks.Check(static_cast<int32_t>(current.pelsWidth) == pc.display.SystemMetric(kSmCxScreen) &&
                   static_cast<int32_t>(current.pelsHeight) == pc.display.SystemMetric(kSmCyScreen) &&
                   current.bitsPerPel > 0,
               "its size is the screen's, " + std::to_string(current.pelsWidth) + "x" +
                   std::to_string(current.pelsHeight));
}

void CheckNoDevice(CheckList& checks, win32::Win32Pc& pc) {
  CaptureState state;
  NoCapture capture;
  // The transport runs over Wine's real device interfaces, files, console, debugger and clock.
  UsbTransport transport({pc.deviceInterfaces, pc.deviceFiles, pc.console, pc.debugger, pc.clock}, state, capture);
  // With no device interface present, the open returns 0 and both pipe handles must still be
  // kInvalidHandle.
  checks.Check(transport.OpenDevicePipes() == 0, "no device interface: the pipes stay closed");
  checks.Check(state.inPipe == kInvalidHandle && state.outPipe == kInvalidHandle, "both pipe handles invalid");
  // With both pipes closed, the command returns 0.
  checks.Check(transport.SendDeviceCommand(0x51) == 0, "a device command without the device sends nothing");
}

}  // namespace

// Runs every group on one Win32Pc; the exit code is whatever Finish returns for the collected
// checks.
int main() {
  CheckList checks;
  win32::Win32Pc pc;
  CheckRegistryPort(checks, pc);
  CheckRegistryRefused(checks, pc);
  CheckMissingDriver(checks, pc);
  CheckDisplaySettings(checks, pc);
  CheckNoDevice(checks, pc);
  return checks.Finish();
}
