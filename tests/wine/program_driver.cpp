/*
 * Starts a program with CreateProcessA and keeps its PROCESS_INFORMATION, which every other method
 * reads. Windows are found by enumerating top-level windows and matching the process id,
 * visibility, class and caption. WaitForWindow retries that search until a deadline, and
 * WaitForExit waits on the process handle. The destructor ends a process still running and closes
 * both handles. Two free functions post messages to a window as the shell or the dialog manager
 * would.
 */
#include "program_driver.h"

#include <cstring>

#include "window_reading.h"

namespace {

constexpr UINT kTrayNotify = WM_USER + 1;
constexpr UINT kTrayIconId = 128;

struct Search {
  DWORD processId;
  const char* className;
  const char* caption;
  bool visible;
  HWND found;
};

// Skips a window unless its process and its visibility match the search; a null className or
// caption matches any. Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK Match(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // IsWindowVisible returns a BOOL, so it is turned into bool before being compared with the asked
  // visibility.
  if (process != search->processId || (IsWindowVisible(window) != 0) != search->visible) return TRUE;
  char className[64] = {};
  GetClassNameA(window, className, sizeof className);
  if (search->className != nullptr && std::strcmp(className, search->className) != 0) return TRUE;
  if (search->caption != nullptr && WindowText(window) != search->caption) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

ProgramDriver::~ProgramDriver() {
  if (info_.hProcess == nullptr) return;
  // A zero timeout only tests whether the process has ended; a running one is terminated and given
  // up to 10 s to exit before its handles are closed.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 10000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

bool ProgramDriver::Start(const std::string& program, const std::string& arguments, const std::string& folder) {
  // The program path is quoted so a path with blanks stays one argument; CreateProcessA may write
  // to its command line, so it gets the string's mutable buffer.
  std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info_) !=
         0;
}

HWND ProgramDriver::FindWindow(const char* className, const char* caption, bool visible) const {
  Search search{info_.dwProcessId, className, caption, visible, nullptr};
  EnumWindows(Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ProgramDriver::WaitForWindow(const char* className, const char* caption, bool visible, unsigned deadlineMs) const {
  HWND found = nullptr;
  // The assignment inside the predicate keeps the last handle found; if the deadline passes first,
  // found stays nullptr.
  WaitUntil([&] { return (found = FindWindow(className, caption, visible)) != nullptr; }, deadlineMs);
  return found;
}

std::optional<DWORD> ProgramDriver::WaitForExit(unsigned deadlineMs) {
  // nullopt both when no process was started and when it is still running at the deadline.
  if (info_.hProcess == nullptr || WaitForSingleObject(info_.hProcess, deadlineMs) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

// wParam carries the icon id and lParam the mouse message, e.g. WM_RBUTTONUP.
void PostTrayMouse(HWND dialog, UINT mouseMessage) { PostMessageA(dialog, kTrayNotify, kTrayIconId, mouseMessage); }

// MAKEWPARAM puts the id in the low word and BN_CLICKED in the high word; lParam is 0, as if no
// control window were named.
void PostCommand(HWND window, int id) { PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
