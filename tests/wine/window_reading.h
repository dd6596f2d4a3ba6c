#pragma once

#include <windows.h>

#include <functional>
#include <string>

// Windows as a person sees them, read from outside the program that owns
// them: the calls that cross processes (WM_GETTEXT is marshalled), never a
// look into the program's memory.

// A window's or control's text; empty when it has none or does not answer.
std::string WindowText(HWND window);
// Whether the window's middle is the middle of the area, or of the screen's
// work area (to 1 pixel, as halves round).
bool IsCentredOver(HWND window, const RECT& area);
bool IsCentredOnWorkArea(HWND window);
// Polls every 20 ms until the condition holds; false when the deadline passes first.
bool WaitUntil(const std::function<bool()>& condition, unsigned deadlineMs);
