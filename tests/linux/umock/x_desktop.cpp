/*
 * Runs an Xvfb server as a child process on a display it picks, connects to it over xcb, and
 * paints fixed pictures onto its root window for tests. The constructor starts the server, reads
 * the display number from its output, then connects and checks the screen's size and depth.
 * Running() becomes true only once all of these steps succeed. Paint converts a 3-byte picture
 * into the server's 4-byte pixels, uploads it as the root window's background pixmap, then reads
 * the screen back to confirm it. Stop, which the destructor also calls, drops the connection
 * before it signals the server.
 */
#include "x_desktop.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

namespace vexa::bed {
namespace {

using std::chrono::seconds;

// The server paints 4-byte pixels, blue first, at depth 24.
constexpr int kDepth = 24;
constexpr size_t kPixelBytes = 4;

}  // namespace

// Owns the client connection and the root window id, so that dropping it disconnects the client
// whether or not setup finished.
struct XDesktop::Connection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  ~Connection() { xcb_disconnect(connection); }
};

// Every early return leaves connection_ null, so Running() stays false. server_ may still hold a
// started process, which Stop and the destructor then end.
XDesktop::XDesktop(int width, int height) : width_(width), height_(height) {
  ChildOptions options;
  // The server writes the display it chose on its standard output.
  options.arguments = {"-displayfd",
                       "1",
                       "-screen",
                       "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(kDepth),
                       "-nolisten",
                       "tcp",
                       "-noreset"};
  // The server sees the real /dev and /sys, not the emulated device's.
  options.environment = {{"LD_PRELOAD", std::nullopt}, {"UMOCKDEV_DIR", std::nullopt}};
  server_ = std::make_unique<ChildProcess>(VEXA_XVFB_PROGRAM, options);
  // Gives up after 20 seconds without a full line. The text before the first newline is the
  // display number, so an output of "99\n" gives ":99".
  if (!server_->WaitForOutput("\n", seconds(20))) return;
  const std::string output = server_->Output();
  display_ = ":" + output.substr(0, output.find('\n'));
  // The connection is built locally and moved into connection_ only after every check passes, so a
  // failed or mismatched connection is disconnected when this local is destroyed.
  auto connection = std::make_unique<Connection>();
  int screenNumber = 0;
  connection->connection = xcb_connect(display_.c_str(), &screenNumber);
  if (xcb_connection_has_error(connection->connection) != 0) return;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection->connection)).data;
  // Refuses a server whose first screen differs from the requested width, height or depth of 24.
  if (screen == nullptr || screen->width_in_pixels != width || screen->height_in_pixels != height ||
      screen->root_depth != kDepth) {
    return;
  }
  connection->root = screen->root;
  connection_ = std::move(connection);
}

XDesktop::~XDesktop() { Stop(); }

void XDesktop::Stop() {
  // Resetting the connection first makes Running() false and disconnects the client before the
  // server is asked to end.
  connection_.reset();
  if (server_ == nullptr) return;
  server_->Signal(SIGTERM);
  server_->WaitExit(seconds(10));
}

bool XDesktop::Paint(const Bgr888Image& picture) {
  // Paint needs a picture of exactly the screen's size. Its pixels are indexed without any further
  // bounds check.
  if (!Running() || picture.width != width_ || picture.height != height_) return false;
  xcb_connection_t* c = connection_->connection;
  const size_t rowBytes = static_cast<size_t>(width_) * kPixelBytes;
  std::vector<uint8_t> rows(rowBytes * static_cast<size_t>(height_));
  // Widens each 3-byte pixel to 4 bytes. Pixel 2, for example, copies bytes 6..8 to bytes 8..10,
  // and the fourth byte stays zero from the vector's initial fill.
  for (size_t pixel = 0; pixel < rows.size() / kPixelBytes; ++pixel) {
    std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(pixel * 3), 3, rows.begin() + pixel * kPixelBytes);
  }
  const xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_create_pixmap(c, kDepth, pixmap, connection_->root, static_cast<uint16_t>(width_),
                    static_cast<uint16_t>(height_));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pixmap, 0, nullptr);
  // In strips, each within the longest request the server takes.
  const size_t requestBytes = static_cast<size_t>(xcb_get_maximum_request_length(c)) * 4 - 64;
  // A strip holds at least one row, even when a single row is longer than the limit.
  const int stripRows = static_cast<int>(std::max<size_t>(1, requestBytes / rowBytes));
  for (int top = 0; top < height_; top += stripRows) {
    // The last strip takes whatever rows remain. A height of 100 with 63-row strips sends 63 rows
    // and then 37.
    const int count = std::min(stripRows, height_ - top);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width_), static_cast<uint16_t>(count),
                  0, static_cast<int16_t>(top), 0, kDepth, static_cast<uint32_t>(rowBytes * static_cast<size_t>(count)),
                  rows.data() + rowBytes * static_cast<size_t>(top));
  }
  // The window keeps its background after the pixmap's name is freed.
  xcb_change_window_attributes(c, connection_->root, XCB_CW_BACK_PIXMAP, &pixmap);
  // A zero width and height clear the whole root window, so it repaints from the new background.
  xcb_clear_area(c, 0, connection_->root, 0, 0, 0, 0);
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  Bgr888Image screen;
  // The read-back is a round trip, so the server has handled every request above before the bytes
  // are compared exactly.
  return ReadScreen(screen) && screen.pixels == picture.pixels;
}

// Reads the whole root window in Z format with all planes and keeps the first three bytes of each
// 4-byte pixel. It dereferences connection_, so callers must check Running() first, as Paint does.
bool XDesktop::ReadScreen(Bgr888Image& screen) {
  xcb_connection_t* c = connection_->connection;
  xcb_get_image_reply_t* reply =
      xcb_get_image_reply(c,
                          xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root, 0, 0,
                                        static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), ~0u),
                          nullptr);
  if (reply == nullptr) return false;
  const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  // A reply shorter than the full screen leaves the output image untouched and yields false. The
  // reply is freed in both cases.
  const bool whole = static_cast<size_t>(xcb_get_image_data_length(reply)) >= pixels * kPixelBytes;
  if (whole) {
    const uint8_t* data = xcb_get_image_data(reply);
    screen.width = width_;
    screen.height = height_;
    screen.pixels.resize(pixels * 3);
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
      std::copy_n(data + pixel * kPixelBytes, 3, screen.pixels.begin() + static_cast<std::ptrdiff_t>(pixel * 3));
    }
  }
  std::free(reply);
  return whole;
}

}  // namespace vexa::bed
