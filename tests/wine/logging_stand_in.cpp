// A program of our own that the uninstaller's check puts in place of devcon,
// the package uninstaller and the reboot program. It appends one line to the
// file the environment variable VEXA_STAND_IN_LOG names: its priority class
// in decimal, its own path and its arguments, separated by blanks.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
  char log[MAX_PATH] = {};
  const DWORD logLength = GetEnvironmentVariableA("VEXA_STAND_IN_LOG", log, MAX_PATH);
  char self[MAX_PATH] = {};
  const DWORD selfLength = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (logLength == 0 || logLength >= MAX_PATH || selfLength == 0 || selfLength >= MAX_PATH) return 2;
  std::string line = std::to_string(GetPriorityClass(GetCurrentProcess())) + " " + self;
  for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
  line += "\n";
  // Appends of one write each never interleave, however many copies run.
  HANDLE file = CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
  CloseHandle(file);
  return ok ? 0 : 2;
}
