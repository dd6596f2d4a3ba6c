/*
 * Tests CaptureEngine::GrabMirrorFrame over a frame file the test writes and maps. Map fills the
 * file with a pattern, maps it, sets the desktop size and prepares a worker whose area buffer is
 * zeroed. Grab passes that worker and the fixture's output fields. MirrorFull hands over the
 * mapped view itself, while MirrorArea copies a device-sized top-left crop into the area buffer. A
 * return of 1 means no frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine_fixture.h"

namespace vexa::test {
namespace {

// GrabMirrorFrame over a mapped frame file of the test's making.
class MirrorGrabTest : public EngineTest {
 protected:
  void Map(int32_t desktopWidth, int32_t desktopHeight, size_t fileBytes) {
    std::vector<uint8_t> bytes(fileBytes);
    // The pattern makes rows differ, so a crop copied from the wrong offset fails the row
    // comparisons.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 4096);
    ASSERT_TRUE(pc.files.WriteContents("C:\\auxmirr.dat", bytes));
    ASSERT_NE(engine.FrameFileOf().MapFrameFile(), nullptr);
    file = bytes;
    state.desktopWidth = desktopWidth;
    state.desktopHeight = desktopHeight;
    worker.callbackContext = &engine;
    worker.areaBuffer.assign(kAreaBufferSize, 0);
  }
  int Grab() { return CaptureEngine::GrabMirrorFrame(worker, &image, &width, &height, &stride, &format, &mirror); }

  CaptureWorker worker;
  std::vector<uint8_t> file;
  const uint8_t* image = nullptr;
  // mirror starts at -1, so the 0 seen afterwards was written by the grab.
  int32_t width = 0, height = 0, stride = 0, format = 0, mirror = -1;
};

TEST_F(MirrorGrabTest, MirrorFullHandsOverTheViewItself) {
  // The frame needs 64*32*4 = 8192 bytes, with a stride of 64*4 = 256.
  Map(64, 32, 64 * 32 * 4 + 100);  // bytes past the frame are ignored
  state.displayMode = MirrorFull;
  ASSERT_EQ(Grab(), 0);
  EXPECT_EQ(image, state.frame.frameView);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(stride, 256);
  EXPECT_EQ(format, SourceSwappedC4);
  EXPECT_EQ(mirror, 0);
  // All output pointers may be null.
  EXPECT_EQ(CaptureEngine::GrabMirrorFrame(worker, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(MirrorGrabTest, AFileShorterThanTheDesktopGivesNoImage) {
  // One byte short of the frame still returns 0, but with a null image.
  Map(64, 32, 64 * 32 * 4 - 1);
  state.displayMode = MirrorFull;
  ASSERT_EQ(Grab(), 0);
  EXPECT_EQ(image, nullptr);
}

TEST_F(MirrorGrabTest, MirrorAreaCopiesTheTopLeftCropOnly) {
  Map(1280, 1024, 1280 * 1024 * 4);
  state.displayMode = MirrorArea;
  state.deviceWidth = 800;
  state.deviceHeight = 480;
  ASSERT_EQ(Grab(), 0);
  ASSERT_EQ(image, worker.areaBuffer.data());
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 480);
  // The crop stride is 800*4 = 3200, while a source row is 1280*4 = 5120, so crop row y matches
  // the file at y*5120.
  EXPECT_EQ(stride, 3200);
  for (int y : {0, 1, 479}) {
    EXPECT_TRUE(std::equal(image + y * 3200, image + (y + 1) * 3200, file.begin() + y * 5120)) << "row " << y;
  }
  // The first byte past the crop keeps the zero that Map wrote.
  EXPECT_EQ(image[480 * 3200], 0) << "nothing past the crop";
}

struct NoFrameCase {
  const char* name;
  int32_t mode;
  int32_t deviceWidth;
  int32_t deviceHeight;
  size_t fileBytes;
};

class NoFrameTest : public MirrorGrabTest, public testing::WithParamInterface<NoFrameCase> {};

TEST_P(NoFrameTest, ReportsNoFrameInsteadOfReadingOutside) {
  const NoFrameCase& c = GetParam();
  Map(640, 480, c.fileBytes);
  state.displayMode = c.mode;
  state.deviceWidth = c.deviceWidth;
  state.deviceHeight = c.deviceHeight;
  EXPECT_EQ(Grab(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoFrameTest,
    testing::Values(NoFrameCase{"crop_wider_than_desktop", MirrorArea, 800, 480, 640 * 480 * 4},
                    NoFrameCase{"crop_taller_than_desktop", MirrorArea, 640, 600, 640 * 480 * 4},
                    NoFrameCase{"crop_past_a_short_file", MirrorArea, 640, 480, 640 * 479 * 4},
                    NoFrameCase{"extension_has_no_source", Extension, 640, 480, 640 * 480 * 4}),
    [](const testing::TestParamInfo<NoFrameCase>& c) { return std::string(c.param.name); });

// Without Map no view is mapped, so the context is set here directly.
TEST_F(MirrorGrabTest, MirrorAreaWithoutAViewHasNoFrame) {
  state.displayMode = MirrorArea;
  state.deviceWidth = 8;
  state.deviceHeight = 8;
  worker.callbackContext = &engine;
  EXPECT_EQ(Grab(), 1);
}

}  // namespace
}  // namespace vexa::test
