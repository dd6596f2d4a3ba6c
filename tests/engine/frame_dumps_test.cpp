/*
 * Checks FrameDumps, which writes captured images as 24-bit BMP files named like 800x600_000.bmp
 * and JPEG data as files named like a000.jpg into the simulated files, with a console line for
 * each. Each kind keeps its own count against the limit given at construction. The count picks the
 * next file's number and rises only when a file was written. The BMP cases trace the header
 * fields, row padding and the two-byte trailer for widths whose rows do and do not need padding.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "engine/frame_dumps.h"
#include "platform/little_endian.h"
#include "platform/sim/sim_pc.h"

namespace vexa::test {
namespace {

class FrameDumpsTest : public testing::Test {
 protected:
  sim::SimPc pc;
  // A limit of 2 per kind, which WritesUpToTheLimitOfEachKind runs into; tests needing another
  // limit build their own FrameDumps on the same pc.
  FrameDumps dumps{pc.files, pc.console, 2};
};

struct BmpCase {
  int32_t width;
  // Expected bytes per file row: three per pixel rounded up to a multiple of four, so 801 pixels
  // give 2403 -> 2404, 800 give exactly 2400 and 1 gives 3 -> 4.
  uint32_t rowBytes;
};

class BmpLayoutTest : public FrameDumpsTest, public testing::WithParamInterface<BmpCase> {};

TEST_P(BmpLayoutTest, WritesHeaderRowsPaddingAndTrailer) {
  const auto [w, rowBytes] = GetParam();
  const int32_t h = 3;
  // A buffer row step larger than the picture, and a crop origin, to see both honoured.
  const int32_t step = 3 * (w + 2);
  // One spare row because the crop starts at row 1; std::iota fills 0, 1, 2, ... wrapping at 256,
  // so each copied byte shows which buffer offset it came from.
  std::vector<uint8_t> data(static_cast<size_t>(step) * (h + 1));
  std::iota(data.begin(), data.end(), 0);
  // Crop origin (1, 1): for w = 1 the step is 9 bytes and file row y comes from buffer byte 9 * (y
  // + 1) + 3 onward.
  dumps.DumpBitmap(data.data(), w, h, 1, 1, step);

  const std::vector<uint8_t> file = pc.files.Contents(std::to_string(w) + "x3_000.bmp");
  // 54 header bytes, h padded rows and two zero bytes after them; for w = 801 that is 54 + 2404 *
  // 3 + 2 = 7268.
  ASSERT_EQ(file.size(), 54 + rowBytes * h + 2);
  const uint8_t* b = file.data();
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  // The size field counts the trailer: rowBytes * h + 56 equals file.size().
  EXPECT_EQ(LoadLe32(b + 2), rowBytes * h + 56);
  EXPECT_EQ(LoadLe32(b + 6), 0x00010000u) << "reserved 0 and 1";
  EXPECT_EQ(LoadLe32(b + 10), 54u);
  EXPECT_EQ(LoadLe32(b + 14), 40u);
  EXPECT_EQ(LoadLe32(b + 18), static_cast<uint32_t>(w));
  EXPECT_EQ(LoadLe32(b + 22), 3u);
  EXPECT_EQ(LoadLe32(b + 26), 0x00180001u) << "1 plane, 24 bits";
  EXPECT_EQ(LoadLe32(b + 30), 0u);
  // The image size field counts the padded rows but not the trailer.
  EXPECT_EQ(LoadLe32(b + 34), rowBytes * h);
  for (int i = 38; i < 54; ++i) EXPECT_EQ(b[i], 0) << i;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = b + 54 + y * rowBytes;
    const uint8_t* from = data.data() + (y + 1) * step + 3;
    EXPECT_TRUE(std::equal(row, row + 3 * w, from)) << "row " << y << " in buffer order";
    for (uint32_t i = 3 * w; i < rowBytes; ++i) EXPECT_EQ(row[i], 0);
  }
  EXPECT_EQ(file[file.size() - 2], 0);
  EXPECT_EQ(file[file.size() - 1], 0);
  EXPECT_TRUE(pc.console.Contains("output file name: " + std::to_string(w) + "x3_000.bmp\n"));
  EXPECT_TRUE(pc.console.Contains("BMP output finished\n"));
}

INSTANTIATE_TEST_SUITE_P(Widths, BmpLayoutTest, testing::Values(BmpCase{801, 2404}, BmpCase{800, 2400}, BmpCase{1, 4}));

TEST_F(FrameDumpsTest, WritesUpToTheLimitOfEachKind) {
  const std::vector<uint8_t> pixels(800 * 600 * 3, 7);
  const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
  for (int frame = 0; frame < 4; ++frame) {
    dumps.DumpBitmap(pixels.data(), 800, 600, 0, 0, 2400);
    dumps.DumpJpeg(jpeg.data(), 4);
  }
  EXPECT_TRUE(pc.files.Exists("800x600_000.bmp"));
  EXPECT_TRUE(pc.files.Exists("800x600_001.bmp"));
  EXPECT_FALSE(pc.files.Exists("800x600_002.bmp"));
  // Numbering is per kind: the second JPEG is a001.jpg although bitmaps were written in between.
  EXPECT_EQ(pc.files.Contents("a001.jpg"), jpeg);
  EXPECT_FALSE(pc.files.Exists("a002.jpg"));
  EXPECT_EQ(dumps.bitmapDumpCount, 2u);
  EXPECT_EQ(dumps.jpegDumpCount, 2u);
}

TEST_F(FrameDumpsTest, ALimitOfZeroWritesNothing) {
  FrameDumps none(pc.files, pc.console, 0);
  const uint8_t byte = 0;
  none.DumpJpeg(&byte, 1);
  none.DumpBitmap(&byte, 1, 1, 0, 0, 3);
  EXPECT_FALSE(pc.files.Exists("a000.jpg"));
  EXPECT_FALSE(pc.files.Exists("1x1_000.bmp"));
  // A zero limit writes no file of either kind and no console line.
  EXPECT_EQ(pc.console.Text(), "");
}

// "outpicsum=-1" reads as 4294967295: a limit no run reaches, not "none".
TEST_F(FrameDumpsTest, ALimitOfMinusOneWritesEveryFrame) {
  FrameDumps unlimited(pc.files, pc.console, 4294967295u);
  const uint8_t byte = 3;
  for (int frame = 0; frame < 3; ++frame) unlimited.DumpJpeg(&byte, 1);
  EXPECT_TRUE(pc.files.Exists("a002.jpg"));
  EXPECT_EQ(unlimited.jpegDumpCount, 3u);
}

TEST_F(FrameDumpsTest, AFileThatCanNotBeCreatedKeepsItsNumberForTheNextTry) {
  pc.files.FailOpen("a000.jpg");
  const uint8_t byte = 1;
  dumps.DumpJpeg(&byte, 1);
  // A failed open counts nothing and logs no finished line, so the next dump tries a000.jpg again.
  EXPECT_EQ(dumps.jpegDumpCount, 0u);
  EXPECT_FALSE(pc.console.Contains("jpeg output finished"));

  pc.files.FailOpen("a000.jpg", false);
  const uint8_t next = 2;
  dumps.DumpJpeg(&next, 1);
  EXPECT_EQ(pc.files.Contents("a000.jpg"), std::vector<uint8_t>{next});
  EXPECT_EQ(dumps.jpegDumpCount, 1u);
}

}  // namespace
}  // namespace vexa::test
