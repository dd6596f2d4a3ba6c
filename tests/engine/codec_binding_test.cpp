#include <gtest/gtest.h>

#include <cstring>

#include "engine/codec_api.h"
#include "fake_codec.h"
#include "platform/sim/sim_pc.h"

namespace vexa::test {
namespace {

class CodecBindingTest : public testing::Test {
 protected:
  FakeCodec fake;
  sim::SimPc pc;
  CodecLibrary library{pc.libraries, pc.clock};
  int64_t epoch = 0;
};

TEST_F(CodecBindingTest, BindsEveryExportByNameAndTakesTheClockEpochLast) {
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols());
  ASSERT_EQ(library.LoadCodecLibrary(epoch), 0);
  EXPECT_NE(epoch, 0);
  const CodecApi& api = library.Api();
  EXPECT_EQ(api.JpegEncEncodeRGB888, fake.Api().JpegEncEncodeRGB888);
  EXPECT_EQ(api.SwapC4ToC3, fake.Api().SwapC4ToC3);
  EXPECT_EQ(fake.CallsTo("ImgLibInitStatic").size(), 1u);

  EXPECT_EQ(library.LoadCodecLibrary(epoch), 0) << "already loaded";
  EXPECT_EQ(pc.libraries.LoadedCount(), 1);

  EXPECT_EQ(library.UnloadCodecLibrary(), 0);
  EXPECT_FALSE(library.Loaded());
  const CodecApi empty{};
  EXPECT_EQ(std::memcmp(&library.Api(), &empty, sizeof(CodecApi)), 0) << "every entry is null after unloading";
}

// Each of the 15 names is required, including those the engine never calls.
class MissingExportTest : public CodecBindingTest, public testing::WithParamInterface<const char*> {};

TEST_P(MissingExportTest, FailsTheLoadAndUnloads) {
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols(GetParam()));
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  EXPECT_FALSE(library.Loaded());
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1) << "a second try does not report success over the gap";
  EXPECT_EQ(pc.libraries.LoadedCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryExport, MissingExportTest, testing::ValuesIn(kCodecExportNames));

TEST_F(CodecBindingTest, FailsWhenTheLibraryIsMissingOrItsInitialisationFails) {
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols());
  fake.initResult = 0;
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  EXPECT_FALSE(library.Loaded());
}

TEST_F(CodecBindingTest, LoadsTheHostBuildOfRastrumByName) {
  pc.libraries.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
  std::unique_ptr<LoadedLibrary> module = pc.libraries.Load(kCodecLibraryName);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(module->Symbol("ImgLibInitStatic"), nullptr);
  EXPECT_NE(module->Symbol("SwapC4ToC3"), nullptr);
}

}  // namespace
}  // namespace vexa::test
