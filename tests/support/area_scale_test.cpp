/*
 * Compares AreaScaleBgr with OpenCV's cv::resize in INTER_AREA mode on random pictures, allowing
 * each output byte to differ from OpenCV's by at most one.
 */
#include "area_scale.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <random>

namespace vexa {
namespace {

struct ScaleCase {
  int32_t width, height, targetWidth, targetHeight;
};

class AreaScaleTest : public testing::TestWithParam<ScaleCase> {};

// Reductions by whole and fractional factors, and the same size, agree with
// OpenCV's INTER_AREA.
TEST_P(AreaScaleTest, MatchesOpenCvAreaResize) {
  const ScaleCase c = GetParam();
  std::vector<uint8_t> source(static_cast<size_t>(c.width) * c.height * 3);
  // A fixed seed gives the same picture on every run, so a failure repeats.
  std::mt19937 random(7);
  for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());

  const std::vector<uint8_t> ours = AreaScaleBgr(source, c.width, c.height, c.targetWidth, c.targetHeight);
  cv::Mat theirs;
  cv::resize(cv::Mat(c.height, c.width, CV_8UC3, source.data()), theirs, cv::Size(c.targetWidth, c.targetHeight), 0,
             0, cv::INTER_AREA);
  ASSERT_EQ(ours.size(), theirs.total() * 3);
  int worst = 0;
  // Both bytes promote to int, so the difference can be negative before std::abs.
  for (size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs.data[i]));
  EXPECT_LE(worst, 1);
}

// The scale factors are 2 exactly, 2.4 by 2.25, 3.7 by about 3.29, and 1 for the unchanged size.
INSTANTIATE_TEST_SUITE_P(Sizes, AreaScaleTest,
                         testing::Values(ScaleCase{64, 48, 32, 24}, ScaleCase{192, 108, 80, 48},
                                         ScaleCase{37, 23, 10, 7}, ScaleCase{50, 40, 50, 40}));

}  // namespace
}  // namespace vexa
