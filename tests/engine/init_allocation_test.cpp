#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "engine_fixture.h"
#include "fake_codec.h"

// Allocation failure on demand, for the test's own thread only: the next
// `failIn` allocations succeed, the one after throws. AddressSanitizer keeps
// its own operator new for the other tests of this program, so there the
// replacement is left out and the test skipped.
namespace {
thread_local int failIn = -1;
}

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
  if (failIn == 0) {
    failIn = -1;
    throw std::bad_alloc();
  }
  if (failIn > 0) --failIn;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// GCC pairs the replaced new with its own declaration, not with these.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

namespace vexa::test {
namespace {

class InitAllocationTest : public EngineTest {
 protected:
  void SetUp() override { pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols()); }
  void TearDown() override { engine.ReleaseCapture(); }
  FakeCodec fake;
};

// Whichever allocation of the thread's start fails, InitCapture reports it
// with its message and leaves no worker; the start after that succeeds.
TEST_F(InitAllocationTest, AFailedAllocationShowsCaptureInitFail) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "needs the replaced operator new, which AddressSanitizer keeps for itself";
#endif
  int64_t epoch = 0;
  ASSERT_EQ(engine.Codec().LoadCodecLibrary(epoch), 0);
  int failures = 0;
  for (int allocation = 0; allocation < 100; ++allocation) {
    int result = -1;
    failIn = allocation;
    try {
      result = engine.InitCapture(window);
    } catch (const std::bad_alloc&) {
      failIn = -1;
      ADD_FAILURE() << "bad_alloc escaped at allocation " << allocation;
      continue;
    }
    const bool failed = failIn == -1 && result == 0;
    failIn = -1;
    if (result == 1) break;
    EXPECT_TRUE(failed);
    EXPECT_EQ(state.worker, nullptr);
    ++failures;
  }
  EXPECT_GT(failures, 0);
  ASSERT_EQ(pc.messageBoxes.Shown().size(), static_cast<size_t>(failures));
  for (const sim::ShownMessage& shown : pc.messageBoxes.Shown()) EXPECT_EQ(shown.text, "CaptureInit fail");
  ASSERT_NE(state.worker, nullptr) << "a start with memory to spare succeeds";
}

}  // namespace
}  // namespace vexa::test
