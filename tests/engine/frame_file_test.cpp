/*
 * Checks FrameFile, which opens the frame file through the simulated files, maps it whole and
 * records the view and its size in the shared CaptureState. CloseFrameFile undoes this, returning
 * nonzero when there was something to close and 0 otherwise. Each step writes a numbered line to
 * the simulated debugger, so the tests pin which steps were reached. Handle and view counts show
 * what stays open.
 */
#include <gtest/gtest.h>

#include "engine/frame_file.h"
#include "platform/sim/sim_pc.h"

namespace vexa::test {
namespace {

class FrameFileTest : public testing::Test {
 protected:
  sim::SimPc pc;
  CaptureState state;
  // FrameFile fills state.frame on a map and clears frameView on a close.
  FrameFile frameFile{pc.files, pc.debugger, state};
};

TEST_F(FrameFileTest, MapsTheWholeFileReadOnlyAndClosesEverything) {
  ASSERT_TRUE(pc.files.WriteContents(kFrameFilePath, {0x10, 0x20, 0x30, 0xFF, 1, 2, 3, 4}));
  const uint8_t* view = frameFile.MapFrameFile();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view[1], 0x20);
  EXPECT_EQ(state.frame.viewSize, 8u);
  // A success logs steps 1 and 3 only.
  EXPECT_EQ(pc.debugger.Text(), "=====auxmirr  1 =====\r\n=====auxmirr  3 =====\r\n");
  EXPECT_NE(frameFile.CloseFrameFile(), 0);
  EXPECT_EQ(state.frame.frameView, nullptr);
  EXPECT_EQ(pc.files.OpenHandleCount(), 0u);
  EXPECT_EQ(pc.files.MappedViewCount(), 0u);
  EXPECT_EQ(frameFile.CloseFrameFile(), 0) << "nothing left to close";
}

TEST_F(FrameFileTest, MappingAgainReleasesTheEarlierMapping) {
  ASSERT_TRUE(pc.files.WriteContents(kFrameFilePath, {1, 2, 3, 4}));
  ASSERT_NE(frameFile.MapFrameFile(), nullptr);
  ASSERT_NE(frameFile.MapFrameFile(), nullptr);
  // Two handles and one view after two maps: the first mapping's handles and view were released
  // before the second was made.
  EXPECT_EQ(pc.files.OpenHandleCount(), 2u) << "one file and one mapping";
  EXPECT_EQ(pc.files.MappedViewCount(), 1u);
  EXPECT_NE(frameFile.CloseFrameFile(), 0);
  EXPECT_EQ(pc.files.OpenHandleCount(), 0u);
  EXPECT_EQ(pc.files.MappedViewCount(), 0u);
}

TEST_F(FrameFileTest, AMissingFileIsCreatedEmptyAndCanNotBeMapped) {
  EXPECT_EQ(frameFile.MapFrameFile(), nullptr);
  EXPECT_TRUE(pc.files.Exists(kFrameFilePath));
  EXPECT_EQ(pc.debugger.Text(), "=====auxmirr  1 =====\r\n=====auxmirr  4 =====\r\n");
  // A zero-length file is opened but not mapped; its handle stays recorded, so this close returns
  // nonzero and leaves no handle open.
  EXPECT_NE(frameFile.CloseFrameFile(), 0) << "the opened file stays recorded until closed";
  EXPECT_EQ(pc.files.OpenHandleCount(), 0u);
}

TEST_F(FrameFileTest, FailuresAtEachStepLogTheirLines) {
  pc.files.FailOpen(kFrameFilePath);
  EXPECT_EQ(frameFile.MapFrameFile(), nullptr);
  EXPECT_EQ(pc.debugger.Text(), "=====auxmirr  2=====\r\n");

  // A fresh SimPc, so its debugger holds only this case's lines.
  sim::SimPc other;
  CaptureState otherState;
  FrameFile viewless(other.files, other.debugger, otherState);
  ASSERT_TRUE(other.files.WriteContents(kFrameFilePath, {1, 2, 3, 4}));
  other.files.FailViews(true);
  EXPECT_EQ(viewless.MapFrameFile(), nullptr);
  // A failed view logs the same lines as a success, so only the null result tells them apart.
  EXPECT_EQ(other.debugger.Text(), "=====auxmirr  1 =====\r\n=====auxmirr  3 =====\r\n");
  viewless.CloseFrameFile();
  EXPECT_EQ(other.files.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace vexa::test
