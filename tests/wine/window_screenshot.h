#pragma once

#include <windows.h>

#include <string>

// Saves what a window shows, frame and caption included, as a 24-bit BMP, so
// that a person can look at a test's windows in its log folder. The window
// must be shown on top of the others. False when it could not be read or the
// file not written.
bool SaveWindowScreenshot(HWND window, const std::string& path);

// Wine leaves a window's caption and frame to the X window manager, and the
// virtual X server of the tests has none; unmanaged, Wine draws them itself,
// so the screenshots show the windows whole. Before the first window: Wine's
// X11 driver reads this when it starts. Windows has no such key and ignores it.
void DrawFramesOnWine();
