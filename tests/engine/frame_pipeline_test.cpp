/*
 * Checks FramePipeline against FakeCodec, whose entry points record their names and integer
 * arguments. Capture turns a desktop image into codec pixels, or, when given device sizes, reduces
 * it straight to them. Produce then makes a frame of a given size and kind in Output() and returns
 * its length, 0 for none. The tests pin each codec step's arguments, the JPEG loop that lowers
 * quality from the one passed until the frame fits kJpegFrameLimit, and the reuse of each target's
 * last frame when a capture is byte-identical to the previous one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame_pipeline.h"
#include "fake_codec.h"
#include "platform/sim/sim_pc.h"

namespace vexa::test {
namespace {

class FramePipelineTest : public testing::Test {
 protected:
  // A desktop of w x h in the mirror file's layout, every pixel (first, 0x20,
  // 0x30, 0xFF) but the last, whose first byte is lastFirst.
  void CaptureDesktop(int32_t w, int32_t h, uint8_t first = 0x10, uint8_t lastFirst = 0x10) {
    desktop.assign(static_cast<size_t>(w) * h * 4, 0);
    for (size_t i = 0; i < desktop.size(); i += 4) {
      // i + 4 == size only at the last pixel's first byte.
      desktop[i] = i + 4 == desktop.size() ? lastFirst : first;
      desktop[i + 1] = 0x20;
      desktop[i + 2] = 0x30;
      desktop[i + 3] = 0xFF;
    }
    ASSERT_TRUE(pipeline.Capture(desktop.data(), w, h, 4 * w, SourceSwappedC4, 0));
  }

  FakeCodec fake;
  // api is declared before pipeline, which is built from it; RawFrameTest nulls entries afterwards
  // and expects the pipeline to take the other path.
  CodecApi api = fake.Api();
  sim::SimPc pc;
  // Limit 100; only a pipeline given &dumps writes files, and the fixture's own pipeline gets
  // nullptr.
  FrameDumps dumps{pc.files, pc.console, 100};
  FramePipeline pipeline{api, nullptr};
  std::vector<uint8_t> desktop;
};

TEST_F(FramePipelineTest, ConvertsTheMirrorPixelOrderIntoCodecPixels) {
  fake.jpegLength = [](int32_t) { return 20; };
  CaptureDesktop(4, 2);
  const auto swaps = fake.CallsTo("SwapC4ToC3");
  ASSERT_EQ(swaps.size(), 1u);
  // Source row step 16 (4 pixels of 4 bytes), destination row step 12 (4 of 3), 4 x 2 pixels, then
  // the last three arguments as the pipeline passes them.
  EXPECT_EQ(swaps[0].args, (std::vector<int64_t>{16, 12, 4, 2, 1, 0, 2}));
  // Same size as the target: B itself is the frame's source.
  ASSERT_EQ(pipeline.Produce(4, 2, FrameJpeg, 90), 20);
  EXPECT_TRUE(fake.CallsTo("ResizeC3").empty());
}

TEST_F(FramePipelineTest, SkipsFramesWithoutAnImageASizeOrAKnownSourceFormat) {
  const uint8_t pixel[4] = {};
  // Each refusal comes before any codec call, so the calls list stays empty across all four.
  EXPECT_FALSE(pipeline.Capture(nullptr, 1, 1, 4, SourceSwappedC4, 0));
  EXPECT_FALSE(pipeline.Capture(pixel, 0, 1, 4, SourceSwappedC4, 0));
  EXPECT_FALSE(pipeline.Capture(pixel, 1, 0, 4, SourceSwappedC4, 0));
  EXPECT_FALSE(pipeline.Capture(pixel, 1, 1, 4, 4, 0));
  EXPECT_TRUE(fake.Calls().empty());
  EXPECT_TRUE(pipeline.Capture(pixel, 1, 1, 4, SourceRgb32, 1));
  // A 4-byte RGB source is converted first; mirror = 1 then adds a MirrorRGB888 pass over the 1 x
  // 1 image with its 3-byte row.
  EXPECT_EQ(fake.CallsTo("RGB32ToRGB888").size(), 1u);
  EXPECT_EQ(fake.CallsTo("MirrorRGB888")[0].args, (std::vector<int64_t>{3, 1, 1, 0}));
}

TEST_F(FramePipelineTest, ReducesWithSupersamplingAndEnlargesWithAFilterThatCan) {
  CaptureDesktop(1920, 1080);
  pipeline.Produce(800, 480, FrameJpeg, 90);
  CaptureDesktop(640, 480);
  ASSERT_EQ(pipeline.Produce(800, 480, FrameJpeg, 90), 1000);
  const auto resizes = fake.CallsTo("ResizeC3");
  ASSERT_EQ(resizes.size(), 2u);
  // 1920 x 1080 into 800 x 480: source row 5760 = 1920 * 3 bytes, target row 2400 = 800 * 3,
  // supersampling because both sides shrink.
  EXPECT_EQ(resizes[0].args, (std::vector<int64_t>{5760, 1920, 1080, 2400, 800, 480, RASTRUM_RESIZE_SUPERSAMPLE}));
  // 640 is narrower than 800, so this is an enlargement and takes the bilinear filter.
  EXPECT_EQ(resizes[1].args, (std::vector<int64_t>{1920, 640, 480, 2400, 800, 480, RASTRUM_RESIZE_BILINEAR}));
}

struct RawCase {
  int32_t width;
  int32_t height;
  int32_t format;
  // Expected length: w * h * 3 / 2 for 4:2:0 semi-planar (801 x 481 gives 577921 after
  // truncating), 2 * w * h for 4:2:2 interleaved.
  int32_t length;
  const char* onePass;
  std::vector<int64_t> onePassArgs;
  const char* subsample;
  std::vector<int64_t> subsampleArgs;
  const char* pack;
  std::vector<int64_t> packArgs;
};

class RawFrameTest : public FramePipelineTest, public testing::WithParamInterface<RawCase> {};

TEST_P(RawFrameTest, PacksInOnePassWithTheStepsAndLengthOfTheFormat) {
  const RawCase& c = GetParam();
  CaptureDesktop(c.width, c.height);
  EXPECT_EQ(pipeline.Produce(c.width, c.height, c.format, 90), c.length);
  const auto calls = fake.CallsTo(c.onePass);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, c.onePassArgs);
  // One pass replaces the 4:4:4 conversion and the packing step both.
  EXPECT_TRUE(fake.CallsTo("RGB888ToYCbCr444PlanarJPEG").empty());
  EXPECT_TRUE(fake.CallsTo(c.pack).empty());
  EXPECT_TRUE(fake.CallsTo("JpegEncInit").empty());
}

TEST_P(RawFrameTest, PacksInThreePassesWithALibraryWithoutTheOnePass) {
  const RawCase& c = GetParam();
  // Without the two one-pass entries the pipeline converts to 4:4:4 planar, subsamples, then
  // packs.
  api.RGB888ToYCbCr422InterleavedJPEG = nullptr;
  api.RGB888ToYCbCr420SemiPlanarJPEG = nullptr;
  CaptureDesktop(c.width, c.height);
  EXPECT_EQ(pipeline.Produce(c.width, c.height, c.format, 90), c.length);
  const int64_t w = c.width;
  // The 4:4:4 pass reads rows of 3 * w bytes and writes three planes with rows of w bytes.
  EXPECT_EQ(fake.CallsTo("RGB888ToYCbCr444PlanarJPEG")[0].args, (std::vector<int64_t>{3 * w, w, w, c.height}));
  EXPECT_EQ(fake.CallsTo(c.subsample)[0].args, c.subsampleArgs);
  EXPECT_EQ(fake.CallsTo(c.pack)[0].args, c.packArgs);
  EXPECT_TRUE(fake.CallsTo("JpegEncInit").empty());
}

// For 801 x 481 the luma keeps rows of 801 and the chroma plane starts at 801 * 481 = 385281,
// while chroma rows stay even: 800 in the semi-planar output and 400 = 801 / 2 per subsampled
// plane; the 4:2:2 interleaved row is 2 * 801 = 1602.
INSTANTIATE_TEST_SUITE_P(
    Formats, RawFrameTest,
    testing::Values(RawCase{800, 480, FrameYuv420SemiPlanar, 576000, "RGB888ToYCbCr420SemiPlanarJPEG",
                            {2400, 800, 800, 800, 480, 384000}, "YCbCr444PlanarTo420Planar",
                            {800, 800, 800, 800, 400, 400, 800, 480}, "YCbCr420PlanarToSemiPlanar",
                            {800, 400, 400, 800, 800, 800, 480}},
                    RawCase{800, 480, FrameYuv422Interleaved, 768000, "RGB888ToYCbCr422InterleavedJPEG",
                            {2400, 1600, 800, 480}, "YCbCr444PlanarTo422Planar",
                            {800, 800, 800, 800, 400, 400, 800, 480}, "YCbCr422PlanarToInterleaved",
                            {800, 400, 400, 1600, 800, 480}},
                    RawCase{801, 481, FrameYuv420SemiPlanar, 577921, "RGB888ToYCbCr420SemiPlanarJPEG",
                            {2403, 801, 800, 801, 481, 385281}, "YCbCr444PlanarTo420Planar",
                            {801, 801, 801, 801, 400, 400, 801, 481}, "YCbCr420PlanarToSemiPlanar",
                            {801, 400, 400, 801, 800, 801, 481}},
                    RawCase{801, 481, FrameYuv422Interleaved, 770562, "RGB888ToYCbCr422InterleavedJPEG",
                            {2403, 1602, 801, 481}, "YCbCr444PlanarTo422Planar",
                            {801, 801, 801, 801, 400, 400, 801, 481}, "YCbCr422PlanarToInterleaved",
                            {801, 400, 400, 1602, 801, 481}}));

TEST_F(FramePipelineTest, AnUnknownFormatGivesNoFrame) {
  CaptureDesktop(8, 8);
  // Format 4 is past the known kinds and 0 is none of them; both give length 0.
  EXPECT_EQ(pipeline.Produce(8, 8, 4, 90), 0);
  EXPECT_EQ(pipeline.Produce(8, 8, 0, 90), 0);
}

struct SizeLoopCase {
  const char* name;
  std::function<int32_t(int32_t)> length;
  int32_t failInitAt;
  int32_t sentLength;
  std::vector<int64_t> qualities;  // of the encodes, in order
};

class JpegSizeLoopTest : public FramePipelineTest, public testing::WithParamInterface<SizeLoopCase> {};

TEST_P(JpegSizeLoopTest, LowersTheQualityUntilTheFrameFits) {
  const SizeLoopCase& c = GetParam();
  // A pipeline with dumps, so an accepted JPEG is written as a000.jpg.
  FramePipeline dumping(api, &dumps);
  fake.jpegLength = c.length;
  fake.failJpegInitAtQuality = c.failInitAt;
  // Output room for 518,400 bytes: every length of the table fits the buffer.
  const std::vector<uint8_t> pixels(480 * 360 * 3, 0);
  ASSERT_TRUE(dumping.Capture(pixels.data(), 480, 360, 1440, SourceRgb888, 0));
  // Quality starts at 90 and drops by 5 while the frame is over kJpegFrameLimit; a frame of
  // exactly the limit is accepted at 90, one byte more moves on to 85.
  EXPECT_EQ(dumping.Produce(480, 360, FrameJpeg, 90), c.sentLength);
  std::vector<int64_t> qualities;
  for (const CodecCall& call : fake.CallsTo("JpegEncEncodeRGB888")) qualities.push_back(call.args[2]);
  EXPECT_EQ(qualities, c.qualities);
  // In first_init_fails no encoder was made, so none is released.
  EXPECT_EQ(fake.CallsTo("JpegEncRelease").size(), qualities.size()) << "every encoder is released";
  const bool dumped = pc.files.Exists("a000.jpg");
  // reinit_fails_sends_the_last reached the init at 85, so 140000 was over the limit: it is still
  // returned, but not dumped.
  EXPECT_EQ(dumped, c.sentLength > 0 && c.sentLength <= kJpegFrameLimit) << "only accepted frames are dumped";
}

// 90, 85, ... 5 and then 1: nineteen encodes before the frame is given up.
std::vector<int64_t> QualitiesDownToOne() {
  std::vector<int64_t> q;
  for (int64_t v = 90; v >= 5; v -= 5) q.push_back(v);
  q.push_back(1);
  return q;
}

// count_past_the_buffer: 518401 is one byte more than the 480 * 360 * 3 output room, so it gives
// no frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegSizeLoopTest,
    testing::Values(
        SizeLoopCase{"exactly_the_limit", [](int32_t) { return kJpegFrameLimit; }, -1, kJpegFrameLimit, {90}},
        SizeLoopCase{"one_byte_over", [](int32_t q) { return q == 90 ? kJpegFrameLimit + 1 : 5000; }, -1, 5000,
                     {90, 85}},
        SizeLoopCase{"fits_at_70", [](int32_t q) { return q > 70 ? 200000 : 100000; }, -1, 100000, {90, 85, 80, 75, 70}},
        SizeLoopCase{"never_fits_ends_at_quality_1", [](int32_t) { return 500000; }, -1, 0, QualitiesDownToOne()},
        SizeLoopCase{"reinit_fails_sends_the_last", [](int32_t) { return 140000; }, 85, 140000, {90}},
        SizeLoopCase{"encoder_error_is_no_frame", [](int32_t) { return -1; }, -1, 0, {90}},
        SizeLoopCase{"count_past_the_buffer_is_no_frame", [](int32_t) { return 518401; }, -1, 0, {90}},
        SizeLoopCase{"first_init_fails", [](int32_t) { return 1000; }, 90, 0, {}}),
    [](const testing::TestParamInfo<SizeLoopCase>& c) { return std::string(c.param.name); });

TEST_F(FramePipelineTest, TheNextFrameStartsAgainAtTheWorkersQuality) {
  fake.jpegLength = [](int32_t q) { return q == 90 ? kJpegFrameLimit + 1 : 10; };
  CaptureDesktop(480, 360);
  pipeline.Produce(480, 360, FrameJpeg, 90);
  // 90 gave one byte too many, so the accepted frame was made at 85.
  EXPECT_EQ(pipeline.LastQuality(), 85);
  // 0x11 makes this capture differ, so its frame is made afresh.
  CaptureDesktop(480, 360, 0x11);
  pipeline.Produce(480, 360, FrameJpeg, 90);
  ASSERT_GE(fake.CallsTo("JpegEncInit").size(), 3u);
  // The third init is the second frame's first: it uses the 90 passed in, not the 85 last used.
  EXPECT_EQ(fake.CallsTo("JpegEncInit")[2].args[3], 90);
}

// ---- A still desktop ----

// The frame of a capture byte-identical to the last one is sent again as it
// was, with no scaling, conversion or encoding; anything that changes the
// image or the target's kind makes it afresh.
TEST_F(FramePipelineTest, AStillDesktopSendsTheLastFrameAgainWithoutEncoding) {
  fake.jpegLength = [](int32_t q) { return q == 90 ? kJpegFrameLimit + 1 : 4321; };
  CaptureDesktop(960, 540);
  // 90 is over the limit and 85 gives 4321.
  ASSERT_EQ(pipeline.Produce(800, 480, FrameJpeg, 90), 4321);
  const std::vector<uint8_t> first(pipeline.Output(), pipeline.Output() + 4321);
  const size_t work = fake.Calls().size();
  CaptureDesktop(960, 540);
  fake.jpegLength = [](int32_t) { return 99; };  // an encode now would show
  ASSERT_EQ(pipeline.Produce(800, 480, FrameJpeg, 90), 4321);
  EXPECT_EQ(std::vector<uint8_t>(pipeline.Output(), pipeline.Output() + 4321), first);
  // The frame sent again keeps the quality it was made at.
  EXPECT_EQ(pipeline.LastQuality(), 85);
  // Only the capture's own conversion ran.
  ASSERT_EQ(fake.Calls().size(), work + 1);
  EXPECT_EQ(fake.Calls().back().name, "SwapC4ToC3");
}

// Each target keeps its own last frame: frames made for one are never sent
// for another, whether made afresh or sent again.
TEST_F(FramePipelineTest, EachTargetOfAStillDesktopGetsItsOwnFrameAgain) {
  const auto frame = [&](int32_t w, int32_t h, int32_t format) {
    const int32_t length = pipeline.Produce(w, h, format, 90);
    return std::vector<uint8_t>(pipeline.Output(), pipeline.Output() + length);
  };
  for (uint8_t first : {0x10, 0x40}) {
    CaptureDesktop(96, 64, first);
    // Asked here in one order and below in the reverse, so one shared last frame would hand each
    // target the other's bytes.
    const std::vector<uint8_t> jpeg = frame(32, 24, FrameJpeg), raw = frame(48, 32, FrameYuv422Interleaved);
    // The fake's JPEG at quality 90: 1000 bytes, each 90.
    ASSERT_EQ(jpeg, std::vector<uint8_t>(1000, 90));
    // 4:2:2 takes two bytes per pixel: 2 * 48 * 32 = 3072.
    ASSERT_EQ(raw.size(), 2u * 48 * 32);
    for (int still = 0; still < 3; ++still) {
      CaptureDesktop(96, 64, first);
      EXPECT_EQ(frame(48, 32, FrameYuv422Interleaved), raw);
      EXPECT_EQ(frame(32, 24, FrameJpeg), jpeg);
    }
  }
}

TEST_F(FramePipelineTest, AChangeIsFoundWhereverItIsAfterOneElsewhere) {
  // The comparison starts where the last change was; one above it must show too.
  CaptureDesktop(64, 48, 0x10, 0x11);
  ASSERT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
  CaptureDesktop(64, 48);  // the last row changed
  ASSERT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
  // Second byte of the first pixel: a change in row 0, above where the previous change was found.
  desktop[1] = 0x21;  // now the first row only
  ASSERT_TRUE(pipeline.Capture(desktop.data(), 64, 48, 4 * 64, SourceSwappedC4, 0));
  ASSERT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
  ASSERT_TRUE(pipeline.Capture(desktop.data(), 64, 48, 4 * 64, SourceSwappedC4, 0));
  ASSERT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
  // Four captures, three different: the fourth repeats the third.
  EXPECT_EQ(fake.CallsTo("JpegEncEncodeRGB888").size(), 3u) << "the last capture was the same";
}

struct ChangeCase {
  const char* name;
  int32_t captureWidth;
  uint8_t lastPixelFirst;  // 0x10 as everywhere else, or a changed pixel
  bool otherKindBetween;   // a frame that asks only for the raw kind
  int32_t targetWidth;
  int32_t quality;
};

class StillDesktopChangeTest : public FramePipelineTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(StillDesktopChangeTest, MakesTheFrameAfresh) {
  const ChangeCase& c = GetParam();
  CaptureDesktop(960, 540);
  ASSERT_EQ(pipeline.Produce(800, 480, FrameJpeg, 90), 1000);
  // Both kinds are made from this capture, so each has a last frame that a still desktop could
  // reuse.
  ASSERT_EQ(pipeline.Produce(800, 480, FrameYuv422Interleaved, 90), 768000);
  fake.jpegLength = [](int32_t) { return 77; };
  // This capture asks only for the raw kind; after it the JPEG kept from before may not be reused.
  if (c.otherKindBetween) {
    CaptureDesktop(960, 540);
    ASSERT_EQ(pipeline.Produce(800, 480, FrameYuv422Interleaved, 90), 768000);
  }
  const size_t encodes = fake.CallsTo("JpegEncEncodeRGB888").size();
  CaptureDesktop(c.captureWidth, 540, 0x10, c.lastPixelFirst);
  // Each case changes one thing from the first capture; a reused frame would return 1000 instead
  // of 77.
  EXPECT_EQ(pipeline.Produce(c.targetWidth, 480, FrameJpeg, c.quality), 77);
  EXPECT_EQ(fake.CallsTo("JpegEncEncodeRGB888").size(), encodes + 1);
}

// other_starting_quality asks from 80 although the kept frame was made from a start of 90, and
// that alone forces a new encode.
INSTANTIATE_TEST_SUITE_P(FramePipeline, StillDesktopChangeTest,
                         testing::Values(ChangeCase{"last_pixel_changed", 960, 0x11, false, 800, 90},
                                         ChangeCase{"other_starting_quality", 960, 0x10, false, 800, 80},
                                         ChangeCase{"other_size", 960, 0x10, false, 640, 90},
                                         ChangeCase{"other_capture_size", 1280, 0x10, false, 800, 90},
                                         ChangeCase{"kind_not_asked_for_a_frame_is_forgotten", 960, 0x10, true, 800,
                                                    90}),
                         [](const testing::TestParamInfo<ChangeCase>& c) { return std::string(c.param.name); });

// ---- The desktop reduced before its channels are put in order ----

struct PathCase {
  const char* name;
  int32_t sourceFormat;
  // Nonzero mirrors the image, and a mirrored capture is not reduced.
  int32_t mirror;
  bool dumpsPending;  // converted images still to be dumped
  bool withReduction;  // the library has ResizeSwapC4ToC3
  std::vector<FrameSize> sizes;
  bool reduced;  // the desktop is reduced in 4-byte pixels
};

class CapturePathTest : public FramePipelineTest, public testing::WithParamInterface<PathCase> {};

TEST_P(CapturePathTest, ReducesTheFourByteDesktopOnlyWhereThatGivesTheSamePixels) {
  const PathCase& c = GetParam();
  if (!c.withReduction) api.ResizeSwapC4ToC3 = nullptr;
  FramePipeline tested(api, c.dumpsPending ? &dumps : nullptr);
  const std::vector<uint8_t> image(static_cast<size_t>(960) * 540 * 4, 0x40);
  ASSERT_TRUE(tested.Capture(image.data(), 960, 540, 4 * 960, c.sourceFormat, c.mirror, c.sizes));
  const auto swaps = fake.CallsTo("SwapC4ToC3");
  if (c.reduced) {
    const auto resizes = fake.CallsTo("ResizeSwapC4ToC3");
    ASSERT_EQ(resizes.size(), 1u);
    EXPECT_EQ(resizes[0].args,
              (std::vector<int64_t>{3840, 960, 540, 2400, 800, 480, RASTRUM_RESIZE_SUPERSAMPLE, 1, 0, 2}));
    EXPECT_TRUE(swaps.empty()) << "the reduction puts the channels in order";
  } else {
    EXPECT_TRUE(fake.CallsTo("ResizeSwapC4ToC3").empty());
    const bool swapped = c.sourceFormat == SourceSwappedC4;
    ASSERT_EQ(swaps.size(), swapped ? 1u : 0u);
    if (swapped) {
      // Full conversion: rows of 3840 bytes into rows of 2880 = 960 * 3.
      EXPECT_EQ(swaps[0].args, (std::vector<int64_t>{3840, 2880, 960, 540, 1, 0, 2}));
    }
  }
  // Either way the frame is made from the capture.
  for (const FrameSize& size : c.sizes) EXPECT_EQ(tested.Produce(size.width, size.height, FrameJpeg, 90), 1000);
}

// Only device_smaller and same_size_twice are reduced; each other case removes one condition:
// sizes given, the library entry, no mirroring, no pending dumps, the swapped four-byte source, or
// no size equal to the desktop or wider than it.
INSTANTIATE_TEST_SUITE_P(
    FramePipeline, CapturePathTest,
    testing::Values(PathCase{"device_smaller", SourceSwappedC4, 0, false, true, {{800, 480}}, true},
                    PathCase{"same_size_twice", SourceSwappedC4, 0, false, true, {{800, 480}, {800, 480}}, true},
                    PathCase{"no_sizes_given", SourceSwappedC4, 0, false, true, {}, false},
                    PathCase{"library_without_it", SourceSwappedC4, 0, false, false, {{800, 480}}, false},
                    PathCase{"mirrored", SourceSwappedC4, 1, false, true, {{800, 480}}, false},
                    PathCase{"bitmaps_to_dump", SourceSwappedC4, 0, true, true, {{800, 480}}, false},
                    PathCase{"other_source_format", SourceRgb32, 0, false, true, {{800, 480}}, false},
                    PathCase{"a_size_equal_to_the_desktop", SourceSwappedC4, 0, false, true, {{800, 480}, {960, 540}},
                             false},
                    PathCase{"a_size_enlarging", SourceSwappedC4, 0, false, true, {{800, 480}, {1024, 300}}, false}),
    [](const testing::TestParamInfo<PathCase>& c) { return std::string(c.param.name); });

TEST_F(FramePipelineTest, AReducedCaptureReducesOnlyTheRowsThatChanged) {
  // The device's only size: the 64 x 48 desktop halved both ways.
  const FrameSize device[1] = {{32, 24}};
  const auto capture = [&] {
    ASSERT_TRUE(pipeline.Capture(desktop.data(), 64, 48, 4 * 64, SourceSwappedC4, 0, device));
    ASSERT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
  };
  const auto resizes = [&] { return fake.CallsTo("ResizeSwapC4ToC3"); };
  const auto keepingBands = [&] { return fake.CallsTo("JpegEncEncodeRGB888Rows").size(); };
  const auto encodes = [&] { return fake.CallsTo("JpegEncEncodeRGB888").size() + keepingBands(); };
  // A band of two desktop rows reduced to one image row.
  const std::vector<int64_t> band{256, 64, 2, 96, 32, 1, RASTRUM_RESIZE_SUPERSAMPLE, 1, 0, 2};
  // A whole capture first, so the first reduced capture has no reduced image to compare against
  // and reduces all 48 rows.
  CaptureDesktop(64, 48);
  capture();
  ASSERT_EQ(resizes().size(), 1u);
  EXPECT_EQ(resizes()[0].args, (std::vector<int64_t>{256, 64, 48, 96, 32, 24, RASTRUM_RESIZE_SUPERSAMPLE, 1, 0, 2}));
  capture();
  EXPECT_EQ(resizes().size(), 1u) << "the same desktop is compared, not reduced";
  EXPECT_EQ(encodes(), 1u) << "the same desktop again";
  // Byte 5 of pixel 1 in row 47, the last row; its band is rows 46 and 47.
  desktop[64 * 47 * 4 + 5] ^= 0xFF;  // a pixel the reduction does not sample
  capture();
  ASSERT_EQ(resizes().size(), 2u) << "only the band with the change is reduced again";
  EXPECT_EQ(resizes()[1].args, band);
  // The reduced image came out the same, so the last frame is sent again.
  EXPECT_EQ(encodes(), 1u) << "to the same image";
  desktop[0] ^= 0xFF;  // the first pixel, which the reduction samples
  capture();
  ASSERT_EQ(resizes().size(), 3u);
  EXPECT_EQ(resizes()[2].args, band);
  // The band in rows 0 and 1 now reduces to a different first image row.
  EXPECT_EQ(encodes(), 2u);
  EXPECT_EQ(keepingBands(), 1u) << "one band of the image changed: the others' coded bits are kept";
  // Converted whole in between, the desktop as it was before: no stale
  // image from either form may pass for the last one.
  ASSERT_TRUE(pipeline.Capture(desktop.data(), 64, 48, 4 * 64, SourceSwappedC4, 0));
  ASSERT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
  // Back to the reduced form after a whole capture of the older desktop: neither the last reduced
  // image nor its coded bands may be reused.
  capture();
  EXPECT_EQ(encodes(), 4u);
  EXPECT_EQ(keepingBands(), 1u) << "an image new throughout is coded plainly";
  EXPECT_EQ(resizes().back().args[2], 48) << "nothing kept from before the whole capture";
}

TEST_F(FramePipelineTest, ASizeNotGivenAtTheReducedCaptureGetsNoFrame) {
  CaptureDesktop(64, 48);
  const FrameSize device[1] = {{32, 24}};
  ASSERT_TRUE(pipeline.Capture(desktop.data(), 64, 48, 4 * 64, SourceSwappedC4, 0, device));
  // 16 x 12 was not among the sizes given to the capture and gets length 0; 32 x 24 was and gets
  // its frame.
  EXPECT_EQ(pipeline.Produce(16, 12, FrameJpeg, 90), 0);
  EXPECT_EQ(pipeline.Produce(32, 24, FrameJpeg, 90), 1000);
}

}  // namespace
}  // namespace vexa::test
