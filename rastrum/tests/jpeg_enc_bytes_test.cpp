// The encoder's exact streams of the shared images, pinned by length and
// digest: a change to a kernel or to the Huffman coder that alters one byte
// shows here, at every kernel level the suite runs at (the level test only
// compares the levels with each other). The values are the streams the other
// encoder tests hold against libjpeg-turbo; a change meant to alter the
// streams updates them on purpose.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "jpeg_enc_support.h"

namespace rastrum_test {
namespace {

uint64_t Fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3ull;
  return hash;
}

struct PinnedStream {
  const char* image;
  int width, height;  // the image area-averaged to this size; 0 keeps it whole
  int quality;
  size_t length;
  uint64_t digest;
};

const PinnedStream kPinned[] = {
    {"desktop-1920x1080.png", 800, 480, 90, 90104, 0x8c74df1e9dfef92bull},
    {"photo-1920x1080.png", 800, 480, 90, 63818, 0x046208a6019122a0ull},
    {"web-1920x1080.png", 800, 480, 90, 62335, 0x97931bc5ab147f2cull},
    {"terminal-1280x1024.png", 800, 480, 90, 108041, 0xa23e118e3e9dd2d3ull},
    {"terminal-1280x1024.png", 0, 0, 100, 714961, 0xc931bbecfc0cbba1ull},
    {"photo-1920x1080.png", 333, 211, 50, 7784, 0x31f8bad98647c2b3ull},  // edge MCUs on both sides
    {"desktop-1920x1080.png", 0, 0, 1, 51718, 0x3527b17827e15753ull},
};

// The digest in hexadecimal, so that a failure shows the value to compare.
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
  return text;
}

TEST(JpegEncBytes, SharedImagesKeepTheirStreams) {
  for (const PinnedStream& c : kPinned) {
    SCOPED_TRACE(testing::Message() << c.image << " " << c.width << "x" << c.height << " q" << c.quality);
    const Image full = LoadSharedImage(c.image);
    ASSERT_GT(full.width(), 0);
    const std::vector<uint8_t> stream =
        EncodeRgb(c.width == 0 ? full : DownscaleArea(full, c.width, c.height), c.quality);
    EXPECT_EQ(stream.size(), c.length);
    EXPECT_EQ(Hex(Fnv1a(stream)), Hex(c.digest));
  }
}

// Noise planes: long codes and many stuffed 0xFF bytes through the planar entry.
TEST(JpegEncBytes, PlanarNoiseKeepsItsStream) {
  struct Case {
    int quality;
    size_t length;
    uint64_t digest;
  };
  const Planes planes(333, 211, 5);
  for (const Case& c : {Case{75, 59315, 0xd2fdf0c5ab0d693dull}, Case{100, 171831, 0xfc11b3e97955062cull}}) {
    SCOPED_TRACE(c.quality);
    EncContext context(333, 211, c.quality);
    ASSERT_TRUE(context.ok());
    const std::vector<uint8_t> stream = EncodePlanar(context.get(), planes);
    EXPECT_EQ(stream.size(), c.length);
    EXPECT_EQ(Hex(Fnv1a(stream)), Hex(c.digest));
  }
}

}  // namespace
}  // namespace rastrum_test
