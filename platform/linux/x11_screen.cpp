/*
 * Captures the X screen through XCB. The constructor connects, finds the root window's pixel
 * format and visual masks, and keeps the connection only for 16, 24 or 32-bit pixels. Each Grab
 * reads the current region either into an MIT-SHM segment or from a plain GetImage reply. The
 * segment is made on the first shared grab, sized for the region, and dropped when the region
 * changes; once shared memory is found missing or fails to attach, every later grab uses plain
 * replies. Normalize hands back the server's rows as they are when they already hold 32-bit blue,
 * green, red pixels, or converts them into a member buffer, so the returned pixels belong to this
 * object and may change on the next grab.
 */
#include "platform/linux/x11_screen.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>

namespace vexa {
namespace {

// One colour channel of a pixel, scaled to 8 bits from its mask.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  // A channel the visual lacks reads as 0.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  const uint32_t value = (pixel & mask) >> shift;
  // Wider fields keep their top 8 bits and narrower ones are shifted up: a 5-bit red under mask
  // 0xF800 with value 31 gives 248, and the 8-bit mask 0xFF0000 gives the byte itself.
  return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// XCB replies are allocated with malloc and must be released with free.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPtr<Reply> Own(Reply* reply) {
  return ReplyPtr<Reply>(reply, &std::free);
}

}  // namespace

// A System V segment the server writes the screen into; detached and gone with this.
struct X11Screen::Segment {
  xcb_connection_t* connection = nullptr;
  xcb_shm_seg_t id = 0;
  uint8_t* address = nullptr;
  size_t size = 0;
  // The server is told to detach first, and the flush sends that request before the local mapping
  // goes.
  ~Segment() {
    xcb_shm_detach(connection, id);
    xcb_flush(connection);
    shmdt(address);
  }
};

namespace {

// A new segment of `size` bytes the server has attached; null when either side can't.
std::unique_ptr<X11Screen::Segment> AttachSegment(xcb_connection_t* c, size_t size) {
  // A private segment that only this user can read and write.
  const int shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (shmId < 0) return nullptr;
  void* address = shmat(shmId, nullptr, 0);
  // Marked for removal at once: it goes when both sides have detached, even
  // if this process dies.
  shmctl(shmId, IPC_RMID, nullptr);
  // shmat reports failure with (void*)-1, not with null.
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  const xcb_shm_seg_t id = xcb_generate_id(c);
  // A checked request makes a round trip to the server, so a server that can't attach the segment
  // is found here.
  xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, id, static_cast<uint32_t>(shmId), 0));
  if (error != nullptr) {
    std::free(error);
    // Only the local mapping needs undoing, because the id is already marked for removal.
    shmdt(address);
    return nullptr;
  }
  auto segment = std::make_unique<X11Screen::Segment>();
  segment->connection = c;
  segment->id = id;
  segment->address = static_cast<uint8_t*>(address);
  segment->size = size;
  return segment;
}

}  // namespace

bool RegionFits(const ScreenRegion& region, int32_t screenWidth, int32_t screenHeight) {
  // A negative origin or an empty size never fits.
  if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0) return false;
  // The sums are done in 64 bits so that x plus width can't wrap around in int32.
  return static_cast<int64_t>(region.x) + region.width <= screenWidth &&
         static_cast<int64_t>(region.y) + region.height <= screenHeight;
}

struct X11Screen::Connection {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  // Disconnects when its owner goes, which includes a constructor that returns early.
  ~Connection() { xcb_disconnect(connection); }
};

// How the server lays out the root window's pixels in a ZPixmap image.
struct X11Screen::PixelLayout {
  int bitsPerPixel = 0;
  int scanlinePad = 32;
  bool lsbFirst = true;
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;

  // True when each pixel is 4 little-endian bytes of blue, green, red and one spare, so the rows
  // can be used unchanged.
  bool IsRgb32() const {
    return bitsPerPixel == 32 && lsbFirst && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
  }
  size_t RowBytes(int32_t width) const {
    const size_t bits = static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel);
    const size_t pad = static_cast<size_t>(scanlinePad);
    // Rounds each row up to the scanline pad: 1366 pixels of 24 bits with a pad of 32 give 32784
    // bits, padded to 32800 bits, so 4100 bytes.
    return (bits + pad - 1) / pad * pad / 8;
  }
  uint32_t PixelAt(const uint8_t* bytes) const {
    const int count = bitsPerPixel / 8;
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      // The server's byte order decides which byte is least significant: bytes 0x11 0x22 0x33 read
      // as 0x332211 when LSB first, and as 0x112233 otherwise.
      const int shift = lsbFirst ? 8 * i : 8 * (count - 1 - i);
      value |= static_cast<uint32_t>(bytes[i]) << shift;
    }
    return value;
  }
};

X11Screen::X11Screen() {
  int screenNumber = 0;
  auto connection = std::make_unique<Connection>();
  connection->connection = xcb_connect(nullptr, &screenNumber);
  // Returning here leaves connection_ null, so Connected() stays false, and the local object
  // disconnects.
  if (xcb_connection_has_error(connection->connection) != 0) return;
  const xcb_setup_t* setup = xcb_get_setup(connection->connection);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  // Steps to the screen that $DISPLAY named; a number past the end of the list leaves no screen.
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return;
  const xcb_screen_t* screen = screens.data;
  auto layout = std::make_unique<PixelLayout>();
  layout->lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f)) {
    // The pixmap format for the root's depth gives the bits per pixel and the row padding; a later
    // match overrides an earlier one.
    if (f.data->depth != screen->root_depth) continue;
    layout->bitsPerPixel = f.data->bits_per_pixel;
    layout->scanlinePad = f.data->scanline_pad;
  }
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
      // Only the root visual's masks are kept; if that visual is not found they stay zero, and
      // Channel then yields 0.
      if (v.data->visual_id != screen->root_visual) continue;
      layout->red = v.data->red_mask;
      layout->green = v.data->green_mask;
      layout->blue = v.data->blue_mask;
    }
  }
  // Palette screens and pixels that are not whole bytes are not read.
  const int bits = layout->bitsPerPixel;
  // A pad below 8 is also refused, since RowBytes divides by it.
  if ((bits != 16 && bits != 24 && bits != 32) || layout->scanlinePad < 8) return;
  connection->root = screen->root;
  screenWidth_ = screen->width_in_pixels;
  screenHeight_ = screen->height_in_pixels;
  // Stored only after every check has passed.
  connection_ = std::move(connection);
  layout_ = std::move(layout);
}

X11Screen::~X11Screen() {
  // Frees the last reply and detaches the segment while connection_, which Segment's destructor
  // uses, is still open.
  reply_.reset();
  segment_.reset();
}

bool X11Screen::Connected() const {
  // An error XCB records later, such as the server going away, also counts as disconnected.
  return connection_ != nullptr && xcb_connection_has_error(connection_->connection) == 0;
}

bool X11Screen::SetRegion(const ScreenRegion& region) {
  // An empty region always passes and means the whole screen.
  if (!region.Empty() && !RegionFits(region, screenWidth_, screenHeight_)) return false;
  // A different region needs a segment of another size, so the old one is dropped and the next
  // shared grab makes a new one.
  if (!(region == region_)) segment_.reset();
  region_ = region;
  return true;
}

bool X11Screen::Grab(ScreenImage& image) {
  if (!Connected()) return false;
  // This check runs only while there is no segment and shared memory has not failed, that is
  // before the first shared grab and after each region change.
  if (segment_ == nullptr && !sharedMemoryFailed_) {
    // A request of an extension the server lacks would close the connection.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_->connection, &xcb_shm_id);
    sharedMemoryFailed_ = extension == nullptr || extension->present == 0;
  }
  // sharedMemoryFailed_ is never cleared once set, so the object stays on plain replies from then
  // on.
  return sharedMemoryFailed_ ? GrabPlain(image) : GrabShared(image);
}

bool X11Screen::GrabShared(ScreenImage& image) {
  const ScreenRegion area = region_.Empty() ? ScreenRegion{0, 0, screenWidth_, screenHeight_} : region_;
  xcb_connection_t* c = connection_->connection;
  if (segment_ == nullptr) {
    // Sized for the padded rows of this area.
    segment_ = AttachSegment(c, layout_->RowBytes(area.width) * static_cast<size_t>(area.height));
    // A server on another machine can't reach our memory: read by replies.
    if (segment_ == nullptr) {
      sharedMemoryFailed_ = true;
      return GrabPlain(image);
    }
  }
  // Own frees the reply on every return; the pixels themselves land in the segment at offset 0,
  // with every plane requested (~0u).
  auto reply = Own(xcb_shm_get_image_reply(
      c,
      xcb_shm_get_image(c, connection_->root, static_cast<int16_t>(area.x), static_cast<int16_t>(area.y),
                        static_cast<uint16_t>(area.width), static_cast<uint16_t>(area.height), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment_->id, 0),
      nullptr));
  // A failed request returns null here; the segment is kept for the next try.
  if (reply == nullptr) return false;
  image.width = area.width;
  image.height = area.height;
  // The size is bounded by both the reply's size and the segment's, so Normalize never reads past
  // the segment.
  return Normalize(segment_->address, std::min<size_t>(reply->size, segment_->size), image);
}

bool X11Screen::GrabPlain(ScreenImage& image) {
  const ScreenRegion area = region_.Empty() ? ScreenRegion{0, 0, screenWidth_, screenHeight_} : region_;
  xcb_connection_t* c = connection_->connection;
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, connection_->root, static_cast<int16_t>(area.x),
                    static_cast<int16_t>(area.y), static_cast<uint16_t>(area.width),
                    static_cast<uint16_t>(area.height), ~0u),
      nullptr);
  if (reply == nullptr) return false;
  // The reply is kept until the next plain grab, because Normalize may hand back pixels that point
  // into it.
  reply_ = std::shared_ptr<void>(reply, &std::free);
  image.width = area.width;
  image.height = area.height;
  return Normalize(xcb_get_image_data(reply), static_cast<size_t>(xcb_get_image_data_length(reply)), image);
}

bool X11Screen::Normalize(const uint8_t* data, size_t size, ScreenImage& image) {
  const size_t rowBytes = layout_->RowBytes(image.width);
  // Too little data for the padded rows fails the grab before any pixel is read.
  if (size < rowBytes * static_cast<size_t>(image.height)) return false;
  if (layout_->IsRgb32()) {
    // No copy is made: the pixels stay in the segment or reply, with the server's padded stride.
    image.pixels = data;
    image.stride = static_cast<int32_t>(rowBytes);
    return true;
  }
  const size_t width = static_cast<size_t>(image.width);
  const size_t bytesPerPixel = static_cast<size_t>(layout_->bitsPerPixel / 8);
  // Converted rows are packed at 4 bytes per pixel, with no padding.
  converted_.resize(width * 4 * static_cast<size_t>(image.height));
  uint8_t* out = converted_.data();
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = data + rowBytes * static_cast<size_t>(y);
    for (size_t x = 0; x < width; ++x, out += 4) {
      const uint32_t pixel = layout_->PixelAt(row + x * bytesPerPixel);
      out[0] = Channel(pixel, layout_->blue);
      out[1] = Channel(pixel, layout_->green);
      out[2] = Channel(pixel, layout_->red);
      // The spare fourth byte is set to 0.
      out[3] = 0;
    }
  }
  image.pixels = converted_.data();
  image.stride = static_cast<int32_t>(width * 4);
  return true;
}

bool X11Screen::Grab(Bgr888Image& image) {
  ScreenImage screen;
  if (!Grab(screen)) return false;
  image.width = screen.width;
  image.height = screen.height;
  // 3 bytes per pixel, with rows packed and no padding.
  image.pixels.resize(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 3);
  uint8_t* out = image.pixels.data();
  for (int32_t y = 0; y < screen.height; ++y) {
    const uint8_t* row = screen.pixels + static_cast<size_t>(screen.stride) * static_cast<size_t>(y);
    for (int32_t x = 0; x < screen.width; ++x, out += 3) {
      // Copies the first three bytes of each 4-byte pixel and drops the spare one.
      out[0] = row[4 * x];
      out[1] = row[4 * x + 1];
      out[2] = row[4 * x + 2];
    }
  }
  return true;
}

}  // namespace vexa
