// The tray program under wine64 as a person uses it, in German: the test
// build over the simulated PC (a device in mass storage that the program
// switches and streams to) for the dialog, its buttons, the tray icon's
// clicks and menu, About and Exit, a second instance and the uninstall
// command line beside it; the real VexaDisplay.exe on this machine, without
// the device, for the driver check's reboot prompt and the end it comes to.
// Screenshots of the dialog, the About box and the reboot prompt go to
// vexadisplay_gui/ beside the test.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "check_list.h"
#include "check_tools.h"
#include "common/resource.h"
#include "program_driver.h"
#include "window_reading.h"
#include "window_screenshot.h"

namespace {

const std::string kRoot = "C:\\vexa-gui";
constexpr char kScreenshots[] = "vexadisplay_gui";
// The first start of a program in a new wine prefix is slow.
constexpr unsigned kStartMs = 120000;
constexpr unsigned kDeadlineMs = 30000;
constexpr int kIdmAboutBox = 16;
constexpr int kMessageBoxText = 0xFFFF;

// The build's folder on Wine's drive for the root of the Linux file system.
std::string BuildFolder() {
  std::string path = std::string("Z:") + VEXA_PROGRAM_DIR + "\\";
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// A folder as a user installs it: the program, rastrum.dll and the language folder.
bool Install(const std::string& folder, const char* program) {
  CreateDirectoryA(folder.c_str(), nullptr);
  CreateDirectoryA((folder + "\\language").c_str(), nullptr);
  bool copied = CopyFileA((BuildFolder() + program).c_str(), (folder + "\\" + program).c_str(), FALSE) &&
                CopyFileA((BuildFolder() + "rastrum.dll").c_str(), (folder + "\\rastrum.dll").c_str(), FALSE);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((BuildFolder() + "language\\*.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    copied = copied && CopyFileA((BuildFolder() + "language\\" + found.cFileName).c_str(),
                                 (folder + "\\language\\" + found.cFileName).c_str(), FALSE);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return copied;
}

// A text of the delivered German language file, read as the program reads it.
std::string German(const char* key) {
  char text[260] = {};
  GetPrivateProfileStringA("OSD_STR", key, "", text, sizeof text, (BuildFolder() + "language\\German.txt").c_str());
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }

// Streaming in Full Screen Mirror: that button is the current choice (disabled), 1:1 the other.
bool FullScreenIsCurrent(HWND dialog) {
  return !Enabled(dialog, IDC_MIRROR_FULL_SCREEN) && Enabled(dialog, IDC_BUTTON1);
}
bool OneToOneIsCurrent(HWND dialog) { return Enabled(dialog, IDC_MIRROR_FULL_SCREEN) && !Enabled(dialog, IDC_BUTTON1); }

void Screenshot(CheckList& checks, HWND window, const std::string& name) {
  const std::string path = std::string(kScreenshots) + "\\" + name + ".bmp";
  checks.Check(SaveWindowScreenshot(window, path), "screenshot " + path);
}

void PressEscape() {
  keybd_event(VK_ESCAPE, 0, 0, 0);
  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
}

// The tray menu while the device streams and the dialog is shown.
void CheckTrayMenu(CheckList& checks, ProgramDriver& program, HWND dialog) {
  PostTrayMouse(dialog, WM_RBUTTONDOWN);
  HWND menu = program.WaitForWindow("#32768", nullptr, true, kDeadlineMs);
  checks.Check(menu != nullptr, "a right click on the tray icon opens the menu");
  if (menu == nullptr) return;
  PressEscape();
  checks.Check(WaitUntil([&] { return !IsWindowVisible(menu); }, kDeadlineMs), "Escape closes the tray menu");
}

void CheckAbout(CheckList& checks, ProgramDriver& program, HWND dialog) {
  // The system menu's About item.
  PostMessageA(dialog, WM_SYSCOMMAND, kIdmAboutBox, 0);
  HWND about = program.WaitForWindow("#32770", "About Vexa Display", true, kDeadlineMs);
  checks.Check(about != nullptr, "the system menu's About opens the About box");
  if (about == nullptr) return;
  checks.Check(GetWindow(about, GW_OWNER) == dialog, "the About box belongs to the dialog");
  RECT owner;
  GetWindowRect(dialog, &owner);
  checks.Check(IsCentredOver(about, owner), "the About box is centred over the dialog");
  Screenshot(checks, about, "about");
  PostCommand(about, IDOK);
  checks.Check(WaitUntil([&] { return !IsWindow(about); }, kDeadlineMs), "OK closes the About box");
}

void CheckModes(CheckList& checks, HWND dialog) {
  PostCommand(dialog, IDC_BUTTON1);
  checks.Check(WaitUntil([&] { return !IsWindowVisible(dialog) && OneToOneIsCurrent(dialog); }, kDeadlineMs),
               "1:1 hides the dialog and becomes the current choice");
  PostCommand(dialog, IDC_MIRROR_FULL_SCREEN);
  checks.Check(WaitUntil([&] { return FullScreenIsCurrent(dialog); }, kDeadlineMs),
               "Full Screen Mirror becomes the current choice again");
  PostTrayMouse(dialog, WM_LBUTTONDBLCLK);
  checks.Check(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, kDeadlineMs),
               "a double click on the tray icon shows the dialog");
  PostMessageA(dialog, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  checks.Check(WaitUntil([&] { return !IsWindowVisible(dialog); }, kDeadlineMs) && !IsIconic(dialog),
               "minimise hides the dialog instead of minimising it");
  PostTrayMouse(dialog, WM_LBUTTONDBLCLK);
  checks.Check(WaitUntil([&] { return IsWindowVisible(dialog) != 0; }, kDeadlineMs),
               "and a double click brings it back");
}

// While one instance runs: a second ends at once with code 0 and shows
// nothing; the uninstall command line still runs its removal.
void CheckSecondInstance(CheckList& checks, const std::string& folder) {
  ProgramDriver second;
  checks.Check(second.Start(folder + "\\VexaDisplaySim.exe", "", folder), "a second instance starts");
  const std::optional<DWORD> code = second.WaitForExit(kDeadlineMs);
  checks.Check(code == 0u, "the second instance ends by itself with exit code 0");
  checks.Check(second.FindWindow(nullptr, nullptr, true) == nullptr, "the second instance showed no window");
}

void CheckUninstallCommandLine(CheckList& checks) {
  const std::string package = kRoot + "\\package";
  const std::string app = package + "\\app";
  const std::string log = package + "\\log.txt";
  CreateDirectoryA(package.c_str(), nullptr);
  SetEnvironmentVariableA("VEXA_STAND_IN_LOG", log.c_str());
  // Nothing left from an earlier run of the check in the same prefix.
  DeleteFileA(log.c_str());
  DeleteFileA((app + "\\install_auxdisp.bat").c_str());
  const std::string standIn = ProgramDirectory() + "uninstall_stand_in.exe";
  const bool placed = Install(app, "VexaDisplay.exe") &&
                      CopyFileA(standIn.c_str(), (app + "\\devcon_amd64.exe").c_str(), FALSE) &&
                      CopyFileA(standIn.c_str(), (package + "\\uninstall.exe").c_str(), FALSE);
  checks.Check(placed, "uninstall: the program, devcon and the package uninstaller (stand-ins) in place");
  ProgramDriver program;
  checks.Check(program.Start(app + "\\VexaDisplay.exe", "UNINSTALL", app),
               "uninstall: VexaDisplay.exe UNINSTALL starts");
  HWND box = program.WaitForWindow("#32770", "Uninstall", true, kStartMs);
  checks.Check(box != nullptr && WindowText(GetDlgItem(box, kMessageBoxText)) == "Please wait...",
               "uninstall: \"Please wait...\" is shown");
  if (box != nullptr) PostCommand(box, IDOK);
  checks.Check(program.WaitForExit(kDeadlineMs) == 0u, "uninstall: the program ends with exit code 0");
  checks.Check(
      ReadWholeFile(app + "\\install_auxdisp.bat") == "devcon_amd64.exe remove -r Farrowtech_auxdispproductmirr\r\n",
      "uninstall: the removal's batch line, ended by CR LF");
  checks.Check(WaitUntil([&] { return ReadWholeFile(log).find("uninstall.exe") != std::string::npos; }, kDeadlineMs),
               "uninstall: the package uninstaller was started");
  const std::string lines = Lower(ReadWholeFile(log));
  checks.Check(
      lines.find(Lower(app + "\\devcon_amd64.exe remove -r Farrowtech_auxdispproductmirr\n")) != std::string::npos,
      "uninstall: devcon removed the mirror display");
  checks.Check(
      lines.find(Lower(std::to_string(IDLE_PRIORITY_CLASS) + " " + package + "\\uninstall.exe\n")) != std::string::npos,
      "uninstall: ..\\uninstall.exe runs at idle priority");
  checks.Check(WaitForFile(app + "\\VexaDisplay.exe", false, kDeadlineMs), "uninstall: the program deleted itself");
}

void CheckStreamingProgram(CheckList& checks) {
  const std::string folder = kRoot + "\\sim";
  checks.Check(Install(folder, "VexaDisplaySim.exe"), "sim: installed");
  DeleteFileA((folder + "\\sim_report.txt").c_str());
  ProgramDriver program;
  checks.Check(program.Start(folder + "\\VexaDisplaySim.exe", "", folder), "sim: started");
  HWND dialog = program.WaitForWindow("#32770", "Vexa Display", true, kStartMs);
  checks.Check(dialog != nullptr, "sim: the dialog is shown");
  if (dialog == nullptr) return;
  checks.Check(IsCentredOnWorkArea(dialog), "sim: the dialog is centred");
  checks.Check(WindowText(GetDlgItem(dialog, IDC_MIRROR_FULL_SCREEN)) == German("MirrorFull") &&
                   WindowText(GetDlgItem(dialog, IDC_BUTTON1)) == German("newresolution") &&
                   WindowText(GetDlgItem(dialog, IDC_EXIT)) == German("exit"),
               "sim: the buttons speak German (\"" + WindowText(GetDlgItem(dialog, IDC_EXIT)) + "\")");
  checks.Check(WaitUntil([&] { return FullScreenIsCurrent(dialog); }, kDeadlineMs),
               "sim: streaming in Full Screen Mirror, 1:1 offered");
  Screenshot(checks, dialog, "dialog");

  CheckSecondInstance(checks, folder);
  CheckUninstallCommandLine(checks);
  CheckAbout(checks, program, dialog);
  CheckModes(checks, dialog);
  CheckTrayMenu(checks, program, dialog);

  PostCommand(dialog, IDC_EXIT);
  checks.Check(program.WaitForExit(kDeadlineMs) == 0u, "sim: Exit ends the program with exit code 0");
  const std::string report = ReadWholeFile(folder + "\\sim_report.txt");
  checks.Check(
      report.find("frames shown: 0\n") == std::string::npos && report.find("bad frames: 0\n") != std::string::npos,
      "sim: the device showed frames, none of them bad");
  // The goodbye (81) finds the device already gone back to mass storage.
  checks.Check(report.find("device commands: 80\n") != std::string::npos,
               "sim: Exit sent the device back to mass storage");
  // Noted by the test build as it tracked the menu: another process can't read a menu's items under wine.
  const std::string menu = "tray menu: " + German("MirrorFull") + " grayed checked | " + German("newresolution") +
                           " | - | " + German("hide") + " | " + German("about") + " | - | " + German("exit") + "\n";
  checks.Check(report.find(menu) != std::string::npos,
               "sim: the tray menu: Full Screen Mirror grayed and checked, 1:1, Hide, About, Exit, in German");
  checks.Check(report.find("primary mode request: 640 x 480, 32 bits, 60 Hz, fields 0x1C0020\n"
                           "primary mode request: 1024 x 768, 32 bits, 60 Hz, fields 0x5C0000\n") != std::string::npos,
               "sim: 1:1 asked for 640 x 480 and Full Screen Mirror restored 1024 x 768");
}

// Windows asks before the session ends: the program ends and lets it.
void CheckEndOfSession(CheckList& checks) {
  const std::string folder = kRoot + "\\sim";
  ProgramDriver program;
  DeleteFileA((folder + "\\sim_report.txt").c_str());
  checks.Check(program.Start(folder + "\\VexaDisplaySim.exe", "", folder), "end of session: started");
  HWND dialog = program.WaitForWindow("#32770", "Vexa Display", true, kStartMs);
  checks.Check(dialog != nullptr && WaitUntil([&] { return FullScreenIsCurrent(dialog); }, kDeadlineMs),
               "end of session: streaming");
  DWORD_PTR answer = 0;
  const bool answered = dialog != nullptr &&
                        SendMessageTimeoutA(dialog, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, kDeadlineMs, &answer) != 0;
  checks.Check(answered && answer == TRUE, "end of session: the program lets the session end");
  checks.Check(program.WaitForExit(kDeadlineMs) == 0u, "end of session: the program ends with exit code 0");
  const std::string report = ReadWholeFile(folder + "\\sim_report.txt");
  checks.Check(report.find("device commands: 80\n") != std::string::npos,
               "end of session: the device went back to mass storage");
}

// Without the device: the mirror display is missing, so the driver check
// installs it and offers the reboot; declined, the dialog finds no device,
// says so and the program ends.
void CheckWithoutDevice(CheckList& checks) {
  const std::string folder = kRoot + "\\real";
  const std::string log = folder + "\\log.txt";
  SetEnvironmentVariableA("VEXA_STAND_IN_LOG", log.c_str());
  DeleteFileA(log.c_str());
  DeleteFileA((folder + "\\install_auxdisp.bat").c_str());
  const bool placed =
      Install(folder, "VexaDisplay.exe") && CopyFileA((ProgramDirectory() + "uninstall_stand_in.exe").c_str(),
                                                      (folder + "\\devcon_amd64.exe").c_str(), FALSE);
  checks.Check(placed, "real: installed with a stand-in devcon");
  // The bulk driver is installed.
  RegSetKeyValueA(HKEY_LOCAL_MACHINE,
                  "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501\\00000000000000000000000000000000",
                  "DeviceDesc", REG_SZ, "Vexa USB Display", 17);
  ProgramDriver program;
  checks.Check(program.Start(folder + "\\VexaDisplay.exe", "", folder), "real: started");
  HWND prompt = program.WaitForWindow("#32770", "Install wizard", true, kStartMs);
  checks.Check(prompt != nullptr, "real: the reboot prompt follows the mirror display's installation");
  if (prompt != nullptr) {
    checks.Check(WindowText(GetDlgItem(prompt, IDC_REBOOT_TEXT)) == German("msg_reboot") &&
                     WindowText(GetDlgItem(prompt, IDOK)) == German("rebootnow") &&
                     WindowText(GetDlgItem(prompt, IDCANCEL)) == German("rebootlater"),
                 "real: the reboot prompt speaks German");
    checks.Check(IsCentredOnWorkArea(prompt), "real: the reboot prompt is centred");
    Screenshot(checks, prompt, "reboot_prompt");
    PostCommand(prompt, IDCANCEL);
  }
  checks.Check(ReadWholeFile(folder + "\\install_auxdisp.bat") ==
                   "devcon_amd64.exe install auxdispmirr.inf Farrowtech_auxdispproductmirr\r\n",
               "real: the mirror display's installation line, ended by CR LF");
  HWND box = program.WaitForWindow("#32770", "VexaDisplay", true, kDeadlineMs);
  checks.Check(box != nullptr && WindowText(GetDlgItem(box, kMessageBoxText)) == German("orgresolution"),
               "real: no device: the German \"Original Resolution\" message");
  if (box != nullptr) PostCommand(box, IDOK);
  checks.Check(program.WaitForExit(kDeadlineMs) == 0u, "real: the program ends with exit code 0");
  checks.Check(Lower(ReadWholeFile(log)).find(Lower("devcon_amd64.exe install auxdispmirr.inf")) != std::string::npos,
               "real: devcon was asked to install the mirror display");
}

}  // namespace

int main() {
  DrawFramesOnWine();
  CheckList checks;
  checks.Check(GetUserDefaultLangID() == 0x0407, "the user's language is German (LC_ALL=de_DE)");
  CreateDirectoryA(kRoot.c_str(), nullptr);
  CreateDirectoryA(kScreenshots, nullptr);
  CheckStreamingProgram(checks);
  CheckEndOfSession(checks);
  CheckWithoutDevice(checks);
  return checks.Finish();
}
