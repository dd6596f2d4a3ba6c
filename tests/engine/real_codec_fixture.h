// The real codec library, bound by name as the engine binds it, at any of its
// kernel levels; the level is put back to the machine's best after each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/codec_api.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_library_loader.h"

namespace vexa::test {

class RealCodecTest : public testing::Test {
 protected:
  static constexpr const char* kLevels[] = {"generic", "sse2", "ssse3", "avx2", "avx512"};

  void SetUp() override {
    loader.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
    ASSERT_EQ(library.LoadCodecLibrary(epoch), 0);
  }
  void UseLevel(const char* level) {
    setenv("RASTRUM_SIMD", level, 1);
    library.Api().ImgLibInitStatic();
  }
  void TearDown() override {
    unsetenv("RASTRUM_SIMD");
    if (library.Loaded()) library.Api().ImgLibInitStatic();
  }

  sim::SimLibraryLoader loader;
  sim::SimClock clock;
  CodecLibrary library{loader, clock};
  int64_t epoch = 0;
};

}  // namespace vexa::test
