// The miniport's source, linked with a fake video port in place of VIDEOPRT.SYS.
#include <gtest/gtest.h>

#include "driver_entry.h"
#include "fake_video_port.h"
#include "miniport_answers.h"

// Stands in for the VIDEOPRT.SYS export when the miniport source is linked into the test. It
// forwards to the active fake, so Register and CheckRegistration each build a FakeVideoPort before
// calling DriverEntry.
extern "C" uint32_t VideoPortInitialize(void* argument1, void* argument2, VIDEO_HW_INITIALIZATION_DATA* record,
                                        void* hwContext) {
  return FakeVideoPort::FakeInitialize(argument1, argument2, record, hwContext);
}

extern "C" void VideoPortZeroMemory(void* destination, uint32_t length) {
  FakeVideoPort::FakeZeroMemory(destination, length);
}

namespace {

// An empty list would let the loop pass without checking anything, so it must hold at least one
// finding.
void ExpectAll(const Findings& findings) {
  ASSERT_FALSE(findings.List().empty());
  for (const Finding& finding : findings.List()) EXPECT_TRUE(finding.ok) << finding.what;
}

TEST(AuxdispTest, RegistersWithTheFullRecordThenTheShorterOnes) {
  Findings findings;
  CheckRegistration(DriverEntry, findings);
  ExpectAll(findings);
}

TEST(AuxdispTest, EveryCallbackAnswersAsTabled) {
  Findings findings;
  const auto record = Register(DriverEntry, findings);
  ASSERT_TRUE(record.has_value());
  CheckCallbacks(*record, findings);
  ExpectAll(findings);
}

}  // namespace
