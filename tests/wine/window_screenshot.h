#pragma once

#include <windows.h>

#include <string>

// Saves what a window shows, frame and caption included, as a 24-bit BMP, so
// that a person can look at a test's windows in its log folder. The window
// must be shown on top of the others. False when it could not be read or the
// file not written.
bool SaveWindowScreenshot(HWND window, const std::string& path);
