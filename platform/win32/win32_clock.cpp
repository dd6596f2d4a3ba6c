/*
 * Passes sleeping and the high-resolution counter straight to the Windows API; counter ticks
 * divided by the frequency give seconds.
 */
#include "platform/win32/win32_clock.h"

#include <windows.h>

namespace vexa::win32 {

void Win32Clock::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

int64_t Win32Clock::PerformanceCounter() {
  LARGE_INTEGER value;
  ::QueryPerformanceCounter(&value);
  return value.QuadPart;
}

int64_t Win32Clock::PerformanceFrequency() {
  LARGE_INTEGER value;
  ::QueryPerformanceFrequency(&value);
  return value.QuadPart;
}

}  // namespace vexa::win32
