/*
 * Reads the X root window as blue, green, red bytes. The constructor opens the display only when
 * DISPLAY is set, and the destructor closes it. Grab fetches the whole screen with XGetImage on
 * each call and scales each pixel's channels to 8 bits through the image's masks. display_ is
 * stored as void*, so the header needs no Xlib include.
 */
#include "x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>

namespace vexa::demo {
namespace {

// One colour channel of a pixel, scaled to 8 bits from its mask.
uint8_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  // For example, mask 0xF800 gives shift 11 and 5 bits, so a full value 31 becomes 31 << 3 = 248.
  // A mask wider than 8 bits keeps only its top 8.
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const unsigned long value = (pixel & mask) >> shift;
  return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

}  // namespace

X11Screen::X11Screen() {
  // XOpenDisplay returns null when no server answers; Grab then returns false.
  if (std::getenv("DISPLAY") != nullptr) display_ = XOpenDisplay(nullptr);
}

X11Screen::~X11Screen() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool X11Screen::Grab(Bgr888Image& image) {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  // XGetWindowAttributes returns zero on failure.
  if (XGetWindowAttributes(display, root, &attributes) == 0) return false;
  XImage* shot = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (shot == nullptr) return false;
  image.width = attributes.width;
  image.height = attributes.height;
  // This replaces any earlier contents with exactly width × height × 3 bytes.
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  // 32-bit little-endian pixels are read straight from the rows; anything
  // else through Xlib's per-pixel accessor.
  const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == LSBFirst;
  uint8_t* out = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    // Rows advance by bytes_per_line, which can be larger than 4 × width.
    const auto* row = reinterpret_cast<const uint8_t*>(shot->data) + static_cast<size_t>(y) * shot->bytes_per_line;
    for (int x = 0; x < image.width; ++x, out += 3) {
      // The four bytes are put together little-endian, which matches the layout the masks
      // describe.
      const unsigned long pixel =
          direct ? static_cast<unsigned long>(row[4 * x]) | static_cast<unsigned long>(row[4 * x + 1]) << 8 |
                       static_cast<unsigned long>(row[4 * x + 2]) << 16 | static_cast<unsigned long>(row[4 * x + 3]) << 24
                 : XGetPixel(shot, x, y);
      out[0] = Channel(pixel, shot->blue_mask);
      out[1] = Channel(pixel, shot->green_mask);
      out[2] = Channel(pixel, shot->red_mask);
    }
  }
  // The image is freed once every row has been converted.
  XDestroyImage(shot);
  return true;
}

}  // namespace vexa::demo
