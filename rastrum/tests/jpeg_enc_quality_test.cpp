// Picture quality against libjpeg-turbo at the product's quality.
#include <gtest/gtest.h>

#include "jpeg_enc_support.h"

namespace rastrum_test {
namespace {

// Each image is reduced to 800x480, encoded by both encoders at quality 90, decoded with
// libjpeg-turbo, and scored by PSNR against the reduced frame.
TEST(JpegEncQuality, SharedImagesAtQuality90MatchLibjpegTurbo) {
  for (const char* name : {"desktop-1920x1080.png", "photo-1920x1080.png", "web-1920x1080.png",
                           "terminal-1280x1024.png"}) {
    SCOPED_TRACE(name);
    const Image full = LoadSharedImage(name);
    ASSERT_GT(full.width(), 0);
    const Image frame = DownscaleArea(full, 800, 480);
    const std::vector<uint8_t> ours = EncodeRgb(frame, 90);
    const std::vector<uint8_t> theirs = CompressWithTurbo(frame, 90);
    const double ourPsnr = DecodedPsnr(frame, DecodeWithTurbo(ours));
    const double theirPsnr = DecodedPsnr(frame, DecodeWithTurbo(theirs));
    // Both scores go into the recorded properties, so a passing run still shows the margin.
    RecordProperty(name, testing::PrintToString(ourPsnr) + " dB vs " + testing::PrintToString(theirPsnr));
    // Ours may trail by at most 0.1 dB; the stream sizes show whether a loss bought fewer bytes.
    EXPECT_GE(ourPsnr, theirPsnr - 0.1) << ours.size() << " bytes vs " << theirs.size();
  }
}

}  // namespace
}  // namespace rastrum_test
