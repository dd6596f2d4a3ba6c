// The real 64-bit uninstall.exe under Wine, in a prepared folder with
// stand-in programs of our own for devcon, the package uninstaller and the
// reboot program, each logging its priority class, path and arguments: the
// batch file's exact bytes, the order of the removals, the deleted and kept
// driver files, the copy of the reboot program, both starts at idle
// priority, the version line and the hand-over file byte for byte; then
// again without the reboot program.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "check_list.h"
#include "check_tools.h"

namespace {

const std::string kRoot = "C:\\vexa-uninstall";
const std::string kProduct = kRoot + "\\Vexa Display";
const std::string kUninstaller = kProduct + "\\uninstall.exe";
const std::string kBatch = kProduct + "\\install_auxdisp.bat";
const std::string kLog = kRoot + "\\log.txt";
const std::string kOutput = kRoot + "\\stdout.txt";
const std::string kRebootCopy = "C:\\reboot.exe";
const std::string kHandOver = "C:\\vexadisplay.ini";
constexpr unsigned kDeadlineMs = 40000;
// How long a program that was wrongly started would take at most to log.
constexpr unsigned kQuietMs = 3000;
constexpr DWORD kNormal = NORMAL_PRIORITY_CLASS;
constexpr DWORD kIdle = IDLE_PRIORITY_CLASS;

std::string StandIn() { return ProgramDirectory() + "uninstall_stand_in.exe"; }

// The build's path on Wine's drive for the root of the Linux file system.
std::string BuiltUninstaller() {
  std::string path = std::string("Z:") + VEXA_UNINSTALL_EXE;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string LogLine(DWORD priorityClass, const std::string& program, const std::string& arguments = "") {
  return Lower(std::to_string(priorityClass) + " " + program + (arguments.empty() ? "" : " " + arguments));
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : ReadWholeFile(kLog)) {
    if (c == '\n') {
      lines.push_back(Lower(line));
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// Detached programs run on their own: polls until the log holds `count`
// lines; false when the deadline passes first.
bool WaitForLogLines(size_t count, unsigned deadlineMs) {
  const ULONGLONG deadline = GetTickCount64() + deadlineMs;
  while (LogLines().size() < count) {
    if (GetTickCount64() >= deadline) return false;
    Sleep(50);
  }
  return true;
}

std::string VersionLine() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return "";
  char line[96];
  // The uninstaller's standard output is in text mode.
  std::snprintf(line, sizeof(line), "dwMajorVersion=(%d), dwMinorVersion=(%d)\r\n",
                static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion));
  return line;
}

bool IsVistaOrLater() { return VersionLine().rfind("dwMajorVersion=(5)", 0) != 0; }

struct DriverFiles {
  std::vector<std::string> deleted;  // in the uninstaller's order
  std::vector<std::string> kept;
};

DriverFiles PlaceDriverFiles() {
  char directory[MAX_PATH] = {};
  GetWindowsDirectoryA(directory, MAX_PATH);
  const std::string w = directory;
  const bool vista = IsVistaOrLater();
  DriverFiles files;
  files.deleted = {w + "\\inf\\auxdispmirr.inf",
                   w + "\\system32\\drivers\\64auxdispmirr.sys",
                   w + "\\system32\\64auxdispmirr.dll",
                   w + "\\inf\\" + (vista ? "auxdisp_vista.inf" : "auxdisp_xp.inf"),
                   w + "\\system32\\drivers\\64auxdisp.sys",
                   w + "\\system32\\64auxdisp.dll"};
  // The other version's INF, the 32-bit names, and a file of someone else's.
  files.kept = {w + "\\inf\\" + (vista ? "auxdisp_xp.inf" : "auxdisp_vista.inf"),
                w + "\\system32\\drivers\\auxdisp.sys", w + "\\system32\\auxdispmirr.dll",
                w + "\\system32\\drivers\\vexa-keep.sys"};
  for (const auto* list : {&files.deleted, &files.kept}) {
    for (const std::string& path : *list) WriteWholeFile(path, "driver");
  }
  return files;
}

// Runs the uninstaller from its folder with standard output in a file: its
// exit code, or -1 when it did not end in time (a message box would hold it).
long RunUninstaller() {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileA(kOutput.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -2;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  std::string line = "\"" + kUninstaller + "\"";
  PROCESS_INFORMATION info{};
  const bool started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, kProduct.c_str(), &startup, &info);
  CloseHandle(out);
  if (!started) return -2;
  long code = -1;
  if (WaitForSingleObject(info.hProcess, kDeadlineMs) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    GetExitCodeProcess(info.hProcess, &exitCode);
    code = static_cast<long>(exitCode);
  } else {
    TerminateProcess(info.hProcess, 1);
  }
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

std::vector<std::string> RemovalLines() {
  const std::string devcon = kProduct + "\\devcon_amd64.exe";
  return {LogLine(kNormal, devcon, "remove -r Farrowtech_auxdispproduct"),
          LogLine(kNormal, devcon, "remove -r Farrowtech_auxdispproductmirr")};
}

void CheckFullRun(CheckList& checks) {
  const DriverFiles files = PlaceDriverFiles();
  checks.Check(RunUninstaller() == 0, "uninstall.exe ends by itself with exit code 0");

  checks.Check(ReadWholeFile(kBatch) == "devcon_amd64.exe remove -r Farrowtech_auxdispproductmirr\r\n",
               "the batch file holds the last removal's line, ended by CR LF");
  checks.Check(WaitForLogLines(4, kDeadlineMs), "devcon ran twice and both handed-over programs started");
  std::vector<std::string> lines = LogLines();
  lines.resize(4);
  checks.Check(std::vector<std::string>(lines.begin(), lines.begin() + 2) == RemovalLines(),
               "the virtual display was removed first, then the mirror display, at normal priority");
  // The two started programs run at the same time; either may log first.
  std::sort(lines.begin() + 2, lines.end());
  checks.Check(lines[2] == LogLine(kIdle, kRebootCopy), "c:\\reboot.exe was started at idle priority");
  checks.Check(lines[3] == LogLine(kIdle, kRoot + "\\uninstall.exe"), "..\\uninstall.exe was started at idle priority");

  bool deleted = true;
  for (const std::string& path : files.deleted) deleted = deleted && !FileExists(path);
  checks.Check(deleted, "the six driver files are gone");
  bool kept = true;
  for (const std::string& path : files.kept) kept = kept && FileExists(path);
  checks.Check(kept, "the other INF, the unprefixed names and a file of someone else's are kept");
  checks.Check(ReadWholeFile(kRebootCopy) == ReadWholeFile(kProduct + "\\reboot.exe"),
               "reboot.exe was copied to c:\\reboot.exe");
  checks.Check(ReadWholeFile(kHandOver) == kUninstaller, "c:\\vexadisplay.ini holds exactly the uninstaller's path");
  checks.Check(ReadWholeFile(kOutput) == VersionLine(), "the version line is all it writes to standard output");
}

// Without reboot.exe beside it, and with a c:\reboot.exe left from elsewhere,
// which it does not start.
void CheckWithoutRebootProgram(CheckList& checks) {
  DeleteFileA(kLog.c_str());
  DeleteFileA(kHandOver.c_str());
  DeleteFileA((kProduct + "\\reboot.exe").c_str());
  CopyFileA(StandIn().c_str(), kRebootCopy.c_str(), FALSE);
  checks.Check(RunUninstaller() == 0, "without reboot.exe: uninstall.exe ends with exit code 0");
  checks.Check(WaitForLogLines(3, kDeadlineMs) && !WaitForLogLines(4, kQuietMs),
               "without reboot.exe: both removals and one start");
  std::vector<std::string> lines = LogLines();
  lines.resize(3);
  checks.Check(std::vector<std::string>(lines.begin(), lines.begin() + 2) == RemovalLines(),
               "without reboot.exe: the removals in order");
  checks.Check(lines[2] == LogLine(kIdle, kRoot + "\\uninstall.exe"),
               "without reboot.exe: ..\\uninstall.exe is started, the old c:\\reboot.exe is not");
  checks.Check(ReadWholeFile(kHandOver) == kUninstaller, "without reboot.exe: the hand-over file is written");
}

}  // namespace

int main() {
  CheckList checks;
  CreateDirectoryA(kRoot.c_str(), nullptr);
  CreateDirectoryA(kProduct.c_str(), nullptr);
  DeleteFileA(kLog.c_str());
  DeleteFileA(kRebootCopy.c_str());
  DeleteFileA(kHandOver.c_str());
  const bool placed = CopyFileA(BuiltUninstaller().c_str(), kUninstaller.c_str(), FALSE) &&
                      CopyFileA(StandIn().c_str(), (kProduct + "\\devcon_amd64.exe").c_str(), FALSE) &&
                      CopyFileA(StandIn().c_str(), (kProduct + "\\reboot.exe").c_str(), FALSE) &&
                      CopyFileA(StandIn().c_str(), (kRoot + "\\uninstall.exe").c_str(), FALSE);
  checks.Check(placed, "the uninstaller and the stand-ins are in place");
  checks.Check(SetEnvironmentVariableA("VEXA_STAND_IN_LOG", kLog.c_str()) != FALSE, "the stand-ins' log is named");
  if (placed) {
    CheckFullRun(checks);
    CheckWithoutRebootProgram(checks);
  }
  return checks.Finish();
}
