/*
 * Windows helpers for the wine test programs: paths beside the running executable, whole-file
 * reads and writes, waiting for a file to appear or vanish, and running a command line to its end.
 */
#include "check_tools.h"

#include <windows.h>

#include <fstream>
#include <sstream>

std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory(path, length);
  // With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the directory is empty.
  return directory.substr(0, directory.find_last_of('\\') + 1);
}

std::string StandInPath() { return ProgramDirectory() + "vexa_stand_in.exe"; }

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  return static_cast<bool>(file);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WaitForFile(const std::string& path, bool present, unsigned deadlineMs) {
  const ULONGLONG deadline = GetTickCount64() + deadlineMs;
  for (;;) {
    // Checks at least once even with a deadline of 0, then every 50 ms until the state matches or
    // time runs out.
    if (FileExists(path) == present) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(50);
  }
}

long RunToEnd(const std::string& commandLine) {
  // CreateProcessA may write into its command line, so it gets a modifiable copy; -1 means the
  // process never started.
  std::string line = commandLine;
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return -1;
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return static_cast<long>(code);
}
