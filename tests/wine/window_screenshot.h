#pragma once

#include <windows.h>

#include <string>

// Saves what a window shows, frame and caption included, as a 24-bit BMP, so
// that a person can look at a test's windows in its log folder. False when the
// window could not be drawn or the file not written.
bool SaveWindowScreenshot(HWND window, const std::string& path);
