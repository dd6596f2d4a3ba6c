// The raw YCbCr frames made in one pass are byte for byte those of the three
// passes a library without the one-pass exports is used with, with the real
// codec library at every kernel level; a size neither can pack is no frame.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/frame_pipeline.h"
#include "png_file.h"
#include "real_codec_fixture.h"

namespace vexa::test {
namespace {

struct Picture {
  std::string name;
  int32_t width, height;
  std::vector<uint8_t> bgr;  // 3-byte pixels, step 3 * width
};

Picture SharedPicture(const char* name) {
  Bgr888Image image;
  EXPECT_TRUE(ReadPngBgr(std::string(VEXA_SHARED_DATA) + "/" + name, image)) << name;
  return {name, image.width, image.height, image.pixels};
}

// Noise with pure blue and red among it, whose chroma saturates before it is
// averaged.
Picture NoisePicture(int32_t width, int32_t height) {
  std::mt19937 random(static_cast<uint32_t>(width * 31 + height));
  Picture picture{"noise", width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (uint8_t& byte : picture.bgr) byte = static_cast<uint8_t>(random() >> 24);
  for (size_t i = 0; i + 2 < picture.bgr.size(); i += 3 * 5) {
    picture.bgr[i] = 255;
    picture.bgr[i + 1] = picture.bgr[i + 2] = 0;
  }
  for (size_t i = 3 * 2; i + 2 < picture.bgr.size(); i += 3 * 7) {
    picture.bgr[i] = picture.bgr[i + 1] = 0;
    picture.bgr[i + 2] = 255;
  }
  return picture;
}

class RawFrameIdentityTest : public RealCodecTest {
 protected:
  void SetUp() override {
    RealCodecTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(library.Api().RGB888ToYCbCr422InterleavedJPEG, nullptr);
    ASSERT_NE(library.Api().RGB888ToYCbCr420SemiPlanarJPEG, nullptr);
    threePasses = library.Api();
    threePasses.RGB888ToYCbCr422InterleavedJPEG = nullptr;
    threePasses.RGB888ToYCbCr420SemiPlanarJPEG = nullptr;
  }

  CodecApi threePasses;
};

TEST_F(RawFrameIdentityTest, OnePassFramesEqualThoseOfThreePasses) {
  struct Case {
    Picture picture;
    FrameSize target;
  };
  // The device's size from the shared desktops, the capture's own size, and
  // odd sizes off every vector step.
  const Case cases[] = {{SharedPicture("desktop-1920x1080.png"), {800, 480}},
                        {SharedPicture("photo-1920x1080.png"), {800, 480}},
                        {SharedPicture("web-1920x1080.png"), {1024, 600}},
                        {SharedPicture("terminal-1280x1024.png"), {1280, 1024}},
                        {NoisePicture(801, 479), {801, 479}},
                        {NoisePicture(333, 201), {131, 37}},
                        {NoisePicture(97, 61), {97, 61}},
                        {NoisePicture(66, 2), {66, 2}}};
  for (const char* level : kLevels) {
    UseLevel(level);
    for (const Case& c : cases) {
      const Picture& p = c.picture;
      for (const int32_t format : {FrameYuv420SemiPlanar, FrameYuv422Interleaved}) {
        FramePipeline onePass(library.Api(), nullptr), threePass(threePasses, nullptr);
        ASSERT_TRUE(onePass.Capture(p.bgr.data(), p.width, p.height, 3 * p.width, SourceRgb888, 0));
        ASSERT_TRUE(threePass.Capture(p.bgr.data(), p.width, p.height, 3 * p.width, SourceRgb888, 0));
        const int32_t length = onePass.Produce(c.target.width, c.target.height, format, 90);
        ASSERT_GT(length, 0);
        ASSERT_EQ(threePass.Produce(c.target.width, c.target.height, format, 90), length);
        EXPECT_EQ(std::vector<uint8_t>(onePass.Output(), onePass.Output() + length),
                  std::vector<uint8_t>(threePass.Output(), threePass.Output() + length))
            << level << " " << p.name << " " << p.width << "x" << p.height << " to " << c.target.width << "x"
            << c.target.height << " format " << format;
      }
    }
  }
}

// One column has no pixel pair to share chroma, one row no pair of rows: the
// library refuses them, and the buffer would be sent holding an older frame.
TEST_F(RawFrameIdentityTest, ASizeTheFormatCannotSubsampleGivesNoFrame) {
  struct Case {
    FrameSize size;
    int32_t format;
  };
  const Case cases[] = {
      {{1, 8}, FrameYuv422Interleaved}, {{1, 8}, FrameYuv420SemiPlanar}, {{8, 1}, FrameYuv420SemiPlanar}};
  const CodecApi* apis[] = {&library.Api(), &threePasses};
  for (const CodecApi* api : apis) {
    FramePipeline pipeline(*api, nullptr);
    for (const Case& c : cases) {
      // A frame of the device's size first, so that the buffer holds bytes.
      const Picture large = NoisePicture(64, 64);
      ASSERT_TRUE(pipeline.Capture(large.bgr.data(), 64, 64, 3 * 64, SourceRgb888, 0));
      ASSERT_GT(pipeline.Produce(64, 64, c.format, 90), 0);
      const Picture p = NoisePicture(c.size.width, c.size.height);
      ASSERT_TRUE(pipeline.Capture(p.bgr.data(), p.width, p.height, 3 * p.width, SourceRgb888, 0));
      EXPECT_EQ(pipeline.Produce(p.width, p.height, c.format, 90), 0)
          << (api == &threePasses ? "three passes " : "one pass ") << p.width << "x" << p.height << " format "
          << c.format;
    }
  }
}

}  // namespace
}  // namespace vexa::test
