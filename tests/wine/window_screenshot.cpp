/*
 * Captures a shown window by copying its screen rectangle into a memory bitmap, then reads that
 * back as a bottom-up 24-bit DIB and writes the file header, the info header and the rows as a
 * BMP.
 */
#include "window_screenshot.h"

#include <cstdint>
#include <fstream>
#include <vector>

#include "gdi_owners.h"

namespace {

bool WriteBmp(const std::string& path, const BITMAPINFOHEADER& info, const std::vector<uint8_t>& bits) {
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  // The file size is both headers plus the pixel rows: 14 + 40 + bits.size().
  file.bfSize = file.bfOffBits + static_cast<DWORD>(bits.size());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
  // The stream's state after all three writes reports a failed open or any failed write.
  return static_cast<bool>(out);
}

}  // namespace

bool SaveWindowScreenshot(HWND window, const std::string& path) {
  RECT rect;
  if (!GetWindowRect(window, &rect)) return false;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  ScreenDc screen(GetDC(nullptr));
  MemoryDc memory(CreateCompatibleDC(screen.get()));
  OwnedBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  if (!screen || !memory || !bitmap) return false;
  {
    // Copied from the screen, where the window is on top: Wine's PrintWindow
    // draws neither the frame nor the controls.
    SelectedObject selected(memory.get(), bitmap.get());
    if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), rect.left, rect.top, SRCCOPY)) return false;
  }

  // The bitmap's selection ended with the block above, as GetDIBits needs for a bitmap it reads.
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as BMP files store rows
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: width 101 gives 303 bytes, rounded up to 304.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> bits(stride * static_cast<size_t>(height));
  info.biSizeImage = static_cast<DWORD>(bits.size());
  // GetDIBits returns the lines it copied, so anything short of the height fails.
  if (GetDIBits(memory.get(), bitmap.get(), 0, static_cast<UINT>(height), bits.data(),
                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) != height) {
    return false;
  }
  return WriteBmp(path, info, bits);
}

// The value's length 2 counts "N" and its terminating zero.
void DrawFramesOnWine() { RegSetKeyValueA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", "Managed", REG_SZ, "N", 2); }
