/*
 * Probes the running system: whether this process runs under WOW64, the program's own bitness, the
 * Windows major and minor version, and the Windows directory.
 */
#include "platform/win32/win32_system_probes.h"

#include <windows.h>

#include "platform/win32/win32_fitting_text.h"

namespace vexa::win32 {
namespace {

// The extended record is passed where GetVersionExA expects the basic one; its size field tells
// the call which layout it was given.
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

constexpr size_t kWindowsDirectoryCapacity = 512;

// Looked up at run time: kernel32 of the oldest Windows versions lacks it.
using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);

}  // namespace

std::optional<bool> Win32SystemProbes::IsWow64Process() {
  HMODULE kernel = ::GetModuleHandleA("kernel32");
  // Null when kernel32 or the export can't be found, so callers can tell unknown from not WOW64.
  if (kernel == nullptr) return std::nullopt;
  const auto isWow64Process =
      reinterpret_cast<IsWow64ProcessFunction>(reinterpret_cast<void*>(::GetProcAddress(kernel, "IsWow64Process")));
  if (isWow64Process == nullptr) return std::nullopt;
  BOOL wow64 = FALSE;
  // A failed call counts as false, not unknown.
  return isWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

bool Win32SystemProbes::ProgramIs64Bit() { return sizeof(void*) == 8; }

bool Win32SystemProbes::VersionEx(WindowsVersion& version) {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) return false;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  return true;
}

bool Win32SystemProbes::WindowsDirectory(std::string& path) {
  return ReadFittingText<kWindowsDirectoryCapacity>(
      path, [](char* buffer, UINT size) { return ::GetWindowsDirectoryA(buffer, size); });
}

}  // namespace vexa::win32
