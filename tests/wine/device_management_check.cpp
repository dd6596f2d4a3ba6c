// Device management over the real Windows API under Wine, on a PC without
// the device: the hidden runner with real batch files through the command
// interpreter and a stand-in tool of our own, the devcon finder (the same
// stand-in under devcon's name), the bulk driver's marker and the
// acceleration switches in the real registry, the detached launcher and the
// deletion of a program's own file, and the message of a command that can't
// be started.
#include <windows.h>
#include "platform/win32/win32_pc.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "check_list.h"
#include "check_tools.h"
#include "device/device_switch.h"
#include "device/driver_batch.h"
#include "device/driver_check.h"
#include "device/platform_probes.h"
#include "message_box_answerer.h"

namespace {

using namespace vexa;

constexpr char kTitle[] = "VexaDisplay";
constexpr char kDeleteSelfMode[] = "delete-self";
constexpr char kFinderText[] = "VEXA_STAND_IN_FIND";

// Wine has no device, so its pipes never open.
class NoDevicePipes final : public DeviceCommandPipes {
 public:
  // Every request for a command pipe gets the invalid handle.
  OsHandle OpenForCommand() override { return kInvalidHandle; }
  void CloseAfterCommand(OsHandle) override {}
};

// No check here installs a display driver, so nothing may ask for a reboot.
class UnaskedRebootPrompt final : public RebootPrompt {
 public:
  // The box is answered with cancel, and the flag records that it was asked, which
  // CheckBulkDriverMarker tests.
  int Ask() override {
    asked = true;
    return kIdCancel;
  }
  bool asked = false;
};

class RecordedDebugLines final : public DebugOutput {
 public:
  // Each output call adds one entry, so the list keeps both the order and the number of lines.
  void Output(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// The tray program's parts that these checks reach, over the real API.
struct Rig {
  // pc is declared before probes, so it is already built when ProbePortsOf reads it here;
  // reordering the members would pass probes an unbuilt pc.
  explicit Rig(ProgramVariant variant = {kTitle, true}) : probes(ProbePortsOf(pc), variant) {}

  static ProbePorts ProbePortsOf(win32::Win32Pc& pc) {
    return {pc.system, pc.processes, pc.threadMessages, pc.fileSystem, pc.messageBoxes, pc.console, pc.debugger};
  }
  DeviceSwitchPorts SwitchPorts() { return {pc.drives, pc.deviceFiles, pipes, pc.clock, pc.console, pc.messageBoxes}; }
  // Each call builds a new switch over the same probes and deviceMode, so state kept in deviceMode
  // outlives a single switch.
  CDeviceSwitch Switch() { return CDeviceSwitch(SwitchPorts(), probes, deviceMode, false); }

  win32::Win32Pc pc;
  PlatformProbes probes;
  NoDevicePipes pipes;
  DeviceMode deviceMode{0};
};

// A driver check with the real registry, the debug viewer's lines recorded.
struct DriverRig : Rig {
  // The members are built in declaration order after the base, so debugLines, rebootPrompt,
  // displayMode, batch and display are all ready before check uses them.
  DriverRig()
      : batch({pc.files, pc.fileSystem, pc.system, pc.messageBoxes}, probes, false),
        display({pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes}, displayMode, true),
        check({pc.registry, pc.registry, pc.consoleRedirect, pc.console, debugLines, pc.messageBoxes, rebootPrompt,
               pc.shutdown, pc.clock},
              SwitchPorts(), probes, batch, display, deviceMode, false) {}

  RecordedDebugLines debugLines;
  UnaskedRebootPrompt rebootPrompt;
  std::atomic<int32_t> displayMode{0};
  DriverBatch batch;
  DisplayControl display;
  DriverCheck check;
};

void CheckBatchRuns(CheckList& checks) {
  Rig rig;
  struct Case {
    const char* batch;
    unsigned long bytes;
    const char* what;
  };
  // A pipe holds some kilobytes; the first tool stalls unless the runner drains it.
  for (const Case& c : {Case{"flood.bat", 1u << 20, "a tool writing 1 MiB"},
                        Case{"quiet.bat", 0, "a tool writing nothing"}}) {
    const std::string done = std::string(c.batch) + ".done";
    DeleteFileA(done.c_str());
    WriteWholeFile(c.batch, StandInPath() + " write " + std::to_string(c.bytes) + " " + done + "\r\n");
    // A return value of 1 means the batch was run.
    checks.Check(rig.probes.MyhellExecute(c.batch) == 1, std::string("a batch running ") + c.what + " is run");
    // The done file is created by the tool only after its output, so finding it shows that the
    // runner waited for the tool to end.
    checks.Check(FileExists(done),
                 "and the runner returns after the tool has ended");
    DeleteFileA(done.c_str());
  }
}

void CheckFailingStart(CheckList& checks) {
  struct Case {
    ProgramVariant variant;
    const char* title;
  };
  // The uninstaller's boxes carry Windows' default title.
  for (const Case& c : {Case{{kTitle, true}, kTitle}, Case{{nullptr, false}, "Error"}}) {
    Rig rig(c.variant);
    // The answerer records each box shown during its lifetime, so the list holds only the boxes
    // from this call.
    MessageBoxAnswerer user;
    checks.Check(rig.probes.MyhellExecute("vexa_missing_tool.exe /x") == 0, "a missing command is not run");
    const std::vector<AnsweredBox> boxes = user.Answered();
    checks.Check(boxes.size() == 1, "one message box was shown");
    if (boxes.size() != 1) continue;
    // The text must match exactly, including the quoted command line.
    checks.Check(boxes[0].text == "Cann't run (vexa_missing_tool.exe /x), Check if missing.", "its text: " + boxes[0].text);
    checks.Check(boxes[0].title == c.title, "its title: " + boxes[0].title);
  }
}

// Run first: devcon is not there yet.
void CheckFinderMissing(CheckList& checks) {
  Rig rig;
  MessageBoxAnswerer user;
  // main deletes the tool copy from the work folder first, so the finder cannot find it here.
  checks.Check(rig.Switch().FindBulkDevice() == 0, "without devcon the bulk device is not found");
  const std::vector<AnsweredBox> boxes = user.Answered();
  checks.Check(boxes.size() == 1 && boxes[0].text.starts_with("ERROR: FindBulkDevice() --2") &&
                   boxes[0].title == "Error",
               "and the error box names the system error");
}

void CheckFinder(CheckList& checks) {
  // The 64-bit build runs the amd64 tool, found in the current folder.
  checks.Check(CopyFileA(StandInPath().c_str(), "devcon_amd64.exe", FALSE) != 0, "a stand-in devcon is in place");
  // 20000 characters of listing are more than the pipe holds, so the finder has to drain while it
  // waits.
  const std::string listing(20000, '.');
  struct Case {
    std::string output;
    uint8_t state;
    const char* what;
  };
  const Case cases[] = {
      {"USB\\VID_1DE1&PID_5501\\0000: Vexa USB Device\r\n1 matching device(s) found.\r\n", kBulkDevicePresent,
       "a listing of the device"},
      {"No matching devices found.\r\n", 0, "devcon's text for none"},
      {"", 0, "no output at all"},
      {listing + "\r\n1 matching device(s) found.\r\n", kBulkDevicePresent, "a listing larger than the pipe"},
  };
  Rig rig;
  for (const Case& c : cases) {
    SetEnvironmentVariableA(kFinderText, c.output.c_str());
    CDeviceSwitch deviceSwitch = rig.Switch();
    // The finder returns 1 only when the output reports a matching device, and 0 for devcon's none
    // text or for empty output.
    checks.Check(deviceSwitch.FindBulkDevice() == (c.state != 0 ? 1 : 0), std::string("the finder judges ") + c.what);
    // No removable disk answers on Wine, so only the bulk bit can be set.
    checks.Check(deviceSwitch.GetDeviceState() == c.state, "and the state byte follows it");
  }
  SetEnvironmentVariableA(kFinderText, "No matching devices found.\r\n");
  // mode 1 is refused with 0, and the shared deviceMode stays 0 because no device disk was found.
  checks.Check(rig.Switch().SetDeviceMode(1) == 0 && rig.deviceMode == 0,
               "with no device disk the switch to mini-monitor fails at once");
  SetEnvironmentVariableA(kFinderText, nullptr);
}

void WriteDeviceDesc(const std::string& instance, const char* text) {
  HKEY key = nullptr;
  // Each instance is a subkey under the bulk driver key, and its DeviceDesc holds the given text.
  RegCreateKeyA(HKEY_LOCAL_MACHINE, (std::string(kBulkDriverKey) + "\\" + instance).c_str(), &key);
  RegSetValueExA(key, "DeviceDesc", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(std::strlen(text) + 1));
  RegCloseKey(key);
}

void CheckBulkDriverMarker(CheckList& checks) {
  DriverRig rig;
  // With the key removed, the driver check has no instances to read.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kBulkDriverKey);
  checks.Check(rig.check.FindBulkDriver() == 0, "without the USB key the bulk driver is missing");
  struct Case {
    const char* instance;
    const char* text;
    BOOL installed;
    const char* what;
  };
  // Only the first case counts as installed: the other two change either the description or the
  // serial.
  const Case cases[] = {
      {"00000000000000000000000000000000", "@oem7.inf,%vexa.desc%;Vexa USB Device", 1, "the marker with an INF reference"},
      {"00000000000000000000000000000000", "USB Mass Storage Device", 0, "another device's description"},
      {"5A3F00000000000000000000000000B1", "Vexa USB Device", 0, "the description under another serial"},
  };
  for (const Case& c : cases) {
    // The tree is cleared before each case, so exactly one instance is present when the check
    // reads it.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, kBulkDriverKey);
    WriteDeviceDesc(c.instance, c.text);
    checks.Check(rig.check.FindBulkDriver() == c.installed, std::string("the marker test reads ") + c.what);
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, kBulkDriverKey);
  checks.Check(!rig.rebootPrompt.asked, "nothing asked for a reboot");
}

bool ReadDword(const char* path, const char* name, DWORD& value) {
  DWORD size = sizeof(value);
  // The type filter makes a value of any other type fail instead of being read as a DWORD.
  return RegGetValueA(HKEY_LOCAL_MACHINE, path, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS;
}

bool KeyExists(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void CheckGraphicsEmulation(CheckList& checks) {
  // Windows is 64-bit for a 64-bit build: the switches under Wow6432node.
  const char* direct3d = "SOFTWARE\\Wow6432node\\Microsoft\\Direct3D\\Drivers";
  const char* directDraw = "SOFTWARE\\Wow6432node\\Microsoft\\DirectDraw";
  struct Case {
    bool direct3dKey;
    bool directDrawKey;
    const char* what;
  };
  for (const Case& c : {Case{true, true, "both keys"}, Case{false, true, "only the DirectDraw key"},
                        Case{true, false, "only the Direct3D key"}}) {
    // Both keys are removed first, so each case starts from only the keys it creates.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, direct3d);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, directDraw);
    HKEY key = nullptr;
    if (c.direct3dKey && RegCreateKeyA(HKEY_LOCAL_MACHINE, direct3d, &key) == ERROR_SUCCESS) RegCloseKey(key);
    if (c.directDrawKey && RegCreateKeyA(HKEY_LOCAL_MACHINE, directDraw, &key) == ERROR_SUCCESS) RegCloseKey(key);
    // Each key layout is switched on and then off, so the value must follow in both directions.
    for (const int on : {1, 0}) {
      // A new rig for each pass starts with an empty list of debug lines.
      DriverRig rig;
      rig.check.SetGraphicsEmulation(on);
      // Both values start at 99, so a value that was never written cannot look like 0 or 1.
      DWORD softwareOnly = 99;
      DWORD emulationOnly = 99;
      const bool wrote3d = ReadDword(direct3d, "SoftwareOnly", softwareOnly);
      const bool wroteDraw = ReadDword(directDraw, "EmulationOnly", emulationOnly);
      const std::string when = std::string(" with ") + c.what + (on ? ", on" : ", off");
      // When a key was not created, it must still be absent afterwards, which shows the switch
      // only writes keys that already exist.
      checks.Check(c.direct3dKey ? wrote3d && softwareOnly == static_cast<DWORD>(on) : !KeyExists(direct3d),
                   "SoftwareOnly" + when);
      checks.Check(c.directDrawKey ? wroteDraw && emulationOnly == static_cast<DWORD>(on) : !KeyExists(directDraw),
                   "EmulationOnly" + when);
      std::vector<std::string> expected;
      // A line is expected for each key that exists, Direct3D first.
      if (c.direct3dKey) expected.push_back("====== 64 direct 3d ok ======== \r\n");
      if (c.directDrawKey) expected.push_back("====== 64 direct draw ok ======== \r\n");
      checks.Check(rig.debugLines.lines == expected, "the debug viewer's lines" + when);
    }
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, direct3d);
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, directDraw);
}

void CheckLaunchDetached(CheckList& checks) {
  Rig rig;
  const std::string mark = "launched_mark.txt";
  const char* released = "released.txt";
  DeleteFileA(mark.c_str());
  WriteWholeFile(released, "locked");
  // The file is made read-only, so the check below shows that the launcher reset its attributes.
  SetFileAttributesA(released, FILE_ATTRIBUTE_READONLY);
  checks.Check(rig.probes.LaunchDetached((StandInPath() + " mark " + mark).c_str(), kIdlePriorityClass, released) == 0,
               "a program is launched on its own");
  checks.Check(WaitForFile(mark, true, 30000) && ReadWholeFile(mark) == std::to_string(kIdlePriorityClass),
               "it runs at the priority class it was given");
  checks.Check((GetFileAttributesA(released) & FILE_ATTRIBUTE_READONLY) == 0, "the named file got normal attributes");
  // The launcher leaves this process at high priority; the next line returns it to normal for the
  // later checks.
  checks.Check(GetPriorityClass(GetCurrentProcess()) == HIGH_PRIORITY_CLASS, "the launcher raised its own priority");
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
  // This call names no file, and the missing program's error code is returned instead of 0.
  checks.Check(rig.probes.LaunchDetached("vexa_missing_program.exe", kIdlePriorityClass) == ERROR_FILE_NOT_FOUND,
               "a missing program gives the system error code");
  DeleteFileA(released);
  DeleteFileA(mark.c_str());
}

// Run by the check below from a copy of this program, which deletes itself.
int DeleteOwnFile() {
  Rig rig({nullptr, false});
  // The result of DeleteSelf becomes the exit code, and CheckDeleteSelf expects 0.
  return static_cast<int>(rig.probes.DeleteSelf());
}

void CheckDeleteSelf(CheckList& checks) {
  std::string self;
  win32::Win32Processes().OwnProgramPath(self);
  char folder[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, folder);
  // A long name, so the deletion goes through the short form of the path.
  const std::string copy = std::string(folder) + "\\program that deletes itself.exe";
  checks.Check(CopyFileA(self.c_str(), copy.c_str(), FALSE) != 0, "a copy of this program is made");
  // The path is quoted because the copy's name contains spaces.
  checks.Check(RunToEnd("\"" + copy + "\" " + kDeleteSelfMode) == 0, "the copy starts its own deletion");
  // The file goes only after the copy has ended, so the check polls for up to 60 s for it to
  // disappear.
  checks.Check(WaitForFile(copy, false, 60000), "and its file is gone after it ended");
  checks.Check(FileExists(self), "this program's own file is still there");
}

}  // namespace

int main(int argc, char** argv) {
  // With this mode, the program runs only the self-deletion; CheckDeleteSelf starts a copy of it
  // that way.
  if (argc == 2 && std::strcmp(argv[1], kDeleteSelfMode) == 0) return DeleteOwnFile();
  CheckList checks;
  // Batch files, the stand-in devcon and the copies live in a folder of their own.
  const std::string work = ProgramDirectory() + "device_management_work";
  CreateDirectoryA(work.c_str(), nullptr);
  // Removing a tool copy left by an earlier run lets CheckFinderMissing see no finder, so it must
  // run before CheckFinder puts the copy in place.
  DeleteFileA((work + "\\devcon_amd64.exe").c_str());
  // The relative names used by the checks, such as the batch files, markers and tool copy, all
  // resolve inside the work folder.
  checks.Check(SetCurrentDirectoryA(work.c_str()) != 0, "the work folder is current");
  CheckBatchRuns(checks);
  CheckFailingStart(checks);
  CheckFinderMissing(checks);
  CheckFinder(checks);
  CheckBulkDriverMarker(checks);
  CheckGraphicsEmulation(checks);
  CheckLaunchDetached(checks);
  CheckDeleteSelf(checks);
  return checks.Finish();
}
