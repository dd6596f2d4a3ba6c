/*
 * Reads windows through calls that cross processes: text by a WM_GETTEXT with a timeout, centring
 * by comparing middles, and waiting by polling.
 */
#include "window_reading.h"

#include <cstdlib>

std::string WindowText(HWND window) {
  char text[512] = {};
  DWORD_PTR length = 0;
  // A hung program must not hang the check.
  if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                           &length)) {
    return "";
  }
  // The length is clamped below 512 so the string never reaches past the buffer.
  return std::string(text, length < sizeof text ? length : sizeof text - 1);
}

bool IsCentredOver(HWND window, const RECT& area) {
  RECT rect;
  GetWindowRect(window, &rect);
  // Edge sums are doubled middles, so no halving is needed: left 100 and right 301 over an area
  // from 0 to 400 give 401 against 400, within 2.
  return std::abs((rect.left + rect.right) - (area.left + area.right)) <= 2 &&
         std::abs((rect.top + rect.bottom) - (area.top + area.bottom)) <= 2;
}

bool IsCentredOnWorkArea(HWND window) {
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return IsCentredOver(window, work);
}

bool WaitUntil(const std::function<bool()>& condition, unsigned deadlineMs) {
  const ULONGLONG deadline = GetTickCount64() + deadlineMs;
  for (;;) {
    if (condition()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(20);
  }
}
