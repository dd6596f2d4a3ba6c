// Paints the screen of the X server in $DISPLAY and reads it back through
// X11Screen. Run under Xvfb with and without MIT-SHM and at depths 24 and 16
// (VEXA_EXPECT_SHM and VEXA_CHANNEL_BITS tell which).
#include "platform/linux/x11_screen.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vexa {
namespace {

// Colours are stored in blue, green, red order, the same order as the pixel bytes read back below.
constexpr uint8_t kBack[3] = {0x99, 0x66, 0x33};  // blue, green, red
constexpr uint8_t kBox[3] = {0x20, 0xC0, 0xF0};
// The box covers x 10 to 39 and y 20 to 59, which the corner checks in the first test probe.
constexpr ScreenRegion kBoxArea{10, 20, 30, 40};

int ChannelBits() {
  const char* bits = std::getenv("VEXA_CHANNEL_BITS");
  // When the variable is unset, the tests assume 8 bits per channel, which makes comparisons
  // exact.
  return bits != nullptr ? std::atoi(bits) : 8;
}

// The server's pixel value for a colour, by the root visual's masks.
uint32_t PixelOf(const xcb_visualtype_t& visual, const uint8_t bgr[3]) {
  // Drops the 8-bit value to the mask's width, then moves it up to the mask's lowest bit. For a
  // red mask of 0xF800, 0xF0 >> 3 = 0x1E, and shifted left by 11 it becomes 0xF000.
  const auto place = [](uint32_t mask, uint8_t value) {
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    return (static_cast<uint32_t>(value) >> (8 - bits) << shift) & mask;
  };
  return place(visual.red_mask, bgr[2]) | place(visual.green_mask, bgr[1]) | place(visual.blue_mask, bgr[0]);
}

class X11ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << "no X server in $DISPLAY";
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_visualtype_t* visual = nullptr;
    // Scans every visual of every allowed depth for the root visual, whose masks PixelOf needs.
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0; xcb_depth_next(&d)) {
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v)) {
        if (v.data->visual_id == screen->root_visual) visual = v.data;
      }
    }
    ASSERT_NE(visual, nullptr);
    const uint32_t back = PixelOf(*visual, kBack);
    // Sets the root window's background to the back colour and clears the window so that colour
    // fills the screen.
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXEL, &back);
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    const uint32_t box = PixelOf(*visual, kBox);
    // Drawing with IncludeInferiors paints the box over any child windows as well.
    const uint32_t values[] = {box, XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS};
    xcb_create_gc(connection, gc, screen->root, XCB_GC_FOREGROUND | XCB_GC_SUBWINDOW_MODE, values);
    const xcb_rectangle_t area{static_cast<int16_t>(kBoxArea.x), static_cast<int16_t>(kBoxArea.y),
                               static_cast<uint16_t>(kBoxArea.width), static_cast<uint16_t>(kBoxArea.height)};
    xcb_poly_fill_rectangle(connection, screen->root, gc, 1, &area);
    // A round trip: everything above is drawn before the reads.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  }
  void TearDown() override { xcb_disconnect(connection); }

  // Whether a pixel reads as the colour, to the precision of the server's channels.
  static void ExpectColour(const uint8_t* pixel, const uint8_t bgr[3], const std::string& where) {
    // Each channel bit the server lacks widens the allowed error. At 5 bits the tolerance is (1 <<
    // 3) - 1 = 7, and at 8 bits it is 0.
    const int tolerance = (1 << (8 - ChannelBits())) - 1;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], bgr[c], tolerance) << where << " channel " << c;
  }

  xcb_connection_t* connection = nullptr;
};

TEST_F(X11ScreenTest, ReadsWhatTheServerShowsWholeAndInPart) {
  X11Screen screen;
  ASSERT_TRUE(screen.Connected());
  ScreenImage image;
  ASSERT_TRUE(screen.Grab(image));
  // An unset VEXA_EXPECT_SHM counts as "1", meaning shared memory is expected.
  EXPECT_EQ(screen.UsesSharedMemory(), std::string(std::getenv("VEXA_EXPECT_SHM") ?: "1") == "1");
  ASSERT_EQ(image.width, screen.Width());
  ASSERT_EQ(image.height, screen.Height());
  // Rows may be padded, so pixels are addressed through stride and not through width.
  ASSERT_GE(image.stride, 4 * image.width);
  // Gives the address of pixel (x, y) as y whole strides plus 4 bytes per pixel.
  const auto at = [&](const ScreenImage& i, int x, int y) { return i.pixels + y * i.stride + 4 * x; };
  ExpectColour(at(image, 0, 0), kBack, "corner");
  ExpectColour(at(image, image.width - 1, image.height - 1), kBack, "far corner");
  ExpectColour(at(image, 10, 20), kBox, "box");
  ExpectColour(at(image, 39, 59), kBox, "box end");
  ExpectColour(at(image, 40, 60), kBack, "past the box");

  // After SetRegion, grabs return only the region, with coordinates relative to its corner.
  ASSERT_TRUE(screen.SetRegion(kBoxArea));
  ASSERT_TRUE(screen.Grab(image));
  ASSERT_EQ(image.width, 30);
  ASSERT_EQ(image.height, 40);
  // Samples rows 0, 13, 26 and 39 against columns 0, 7, 14, 21 and 28, all of which fall inside
  // the box.
  for (int y = 0; y < 40; y += 13) {
    for (int x = 0; x < 30; x += 7) ExpectColour(at(image, x, y), kBox, "inside the region");
  }

  Bgr888Image bgr;
  ASSERT_TRUE(screen.Grab(bgr));
  // The 3-byte copy is packed with no row padding, so 30 * 40 * 3 bytes. Index 30 * 39 + 29 is its
  // last pixel, (29, 39).
  ASSERT_EQ(bgr.pixels.size(), 30u * 40 * 3);
  ExpectColour(bgr.pixels.data() + 3 * (30 * 39 + 29), kBox, "3-byte copy");
}

TEST_F(X11ScreenTest, ARegionMustLieInsideTheScreen) {
  X11Screen screen;
  ASSERT_TRUE(screen.Connected());
  const int32_t w = screen.Width();
  const int32_t h = screen.Height();
  EXPECT_TRUE(screen.SetRegion({0, 0, w, h}));
  // Shifting the full-screen region right by one pixel runs it one column past the right edge.
  EXPECT_FALSE(screen.SetRegion({1, 0, w, h}));
  // A region that starts at row h begins below the last row.
  EXPECT_FALSE(screen.SetRegion({0, h, 1, 1}));
  // An empty region is accepted, and the next grab covers the whole screen again.
  EXPECT_TRUE(screen.SetRegion({}));
  ScreenImage image;
  ASSERT_TRUE(screen.Grab(image));
  EXPECT_EQ(image.width, w);
}

}  // namespace
}  // namespace vexa
