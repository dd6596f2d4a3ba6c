#include "platform/sim/sim_display.h"

#include <gtest/gtest.h>

namespace vexa::sim {
namespace {

// A change of the primary display (no device name) applies the members its
// fields name, and only a successful one.
TEST(SimDisplay, ChangingThePrimaryAppliesTheNamedMembers) {
  SimDisplay display;
  DevMode mode;
  mode.size = kDevModeSize;
  mode.fields = kDmPelsWidth | kDmPelsHeight;
  mode.pelsWidth = 1280;
  mode.pelsHeight = 720;
  mode.bitsPerPel = 16;  // not named by the fields
  display.QueueChangeResult(-1);
  EXPECT_EQ(display.ChangeSettings(nullptr, mode, 0), -1);
  EXPECT_EQ(display.SystemMetric(kSmCxScreen), 1920);

  EXPECT_EQ(display.ChangeSettings(nullptr, mode, 0), kDispChangeSuccessful);
  EXPECT_EQ(display.SystemMetric(kSmCxScreen), 1280);
  EXPECT_EQ(display.SystemMetric(kSmCyScreen), 720);
  DevMode current;
  ASSERT_TRUE(display.ReadSettings(nullptr, SettingsSource::Current, current));
  EXPECT_EQ(current.pelsWidth, 1280u);
  EXPECT_EQ(current.bitsPerPel, 32u);
  EXPECT_EQ(current.displayFrequency, 60u);
  ASSERT_EQ(display.Changes().size(), 2u);
  EXPECT_EQ(display.Changes().back().deviceName, "");
}

}  // namespace
}  // namespace vexa::sim
