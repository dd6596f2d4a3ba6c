/*
 * Tests CodecLibrary, which loads the codec library through the simulated loader and binds its
 * exports into a CodecApi. A FakeCodec supplies the symbols, and its Symbols(name) variant leaves
 * that one export out, which makes loading fail for a required export and leaves a null entry for
 * an optional one. Other tests cover real stub libraries from disk, initialisation failure, and a
 * rule that only the program's own folder is searched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "engine/codec_api.h"
#include "fake_codec.h"
#include "platform/sim/sim_pc.h"

namespace vexa::test {
namespace {

class CodecBindingTest : public testing::Test {
 protected:
  FakeCodec fake;
  sim::SimPc pc;
  // Declared after pc, because it binds pc's loader and clock at construction.
  CodecLibrary library{pc.libraries, pc.clock};
  // Filled by LoadCodecLibrary; the first test expects a nonzero value after a load.
  int64_t epoch = 0;
};

// A load returns 0, binds each entry to the fake's own function and calls ImgLibInitStatic once.
// Unloading returns 0 and zeroes the whole table, which memcmp checks against a value-initialised
// CodecApi.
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

// Each optional export is bound when there; a library without it still loads,
// with that entry null and the others bound.
class OptionalExportTest : public CodecBindingTest, public testing::WithParamInterface<std::string> {};

TEST_P(OptionalExportTest, IsBoundWhenThereAndLeftNullWhenNot) {
  // Collects a map from each optional export's name to its bound address, so that whole tables can
  // be compared.
  const auto entries = [](const CodecApi& api) {
    std::map<std::string, void*> bound;
    ForEachOptionalExport(api, [&](const char* name, auto entry) {
      bound[name] = reinterpret_cast<void*>(entry);
      return true;
    });
    return bound;
  };
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols());
  ASSERT_EQ(library.LoadCodecLibrary(epoch), 0);
  std::map<std::string, void*> expected = entries(fake.Api());
  EXPECT_EQ(entries(library.Api()), expected);
  library.UnloadCodecLibrary();
  // Reinstalls the library without the one export under test.
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols(GetParam()));
  ASSERT_EQ(library.LoadCodecLibrary(epoch), 0) << "a library without it still streams";
  // Guards that the full library really bound this export, so nulling it in the expected map is a
  // real difference.
  ASSERT_NE(expected[GetParam()], nullptr);
  expected[GetParam()] = nullptr;
  EXPECT_EQ(entries(library.Api()), expected);
  // SwapC4ToC3 stays bound, showing that the other entries are unaffected.
  EXPECT_NE(library.Api().SwapC4ToC3, nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryOptionalExport, OptionalExportTest, testing::ValuesIn(OptionalCodecExportNames()));

// Each of the 15 names is required, including those the engine never calls.
class MissingExportTest : public CodecBindingTest, public testing::WithParamInterface<std::string> {};

// Every name in CodecExportNames fails the load with -1 when left out, and a retry gives -1 again
// rather than reusing the failed state.
TEST_P(MissingExportTest, FailsTheLoadAndUnloads) {
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols(GetParam()));
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  EXPECT_FALSE(library.Loaded());
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1) << "a second try does not report success over the gap";
  EXPECT_EQ(pc.libraries.LoadedCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(EveryExport, MissingExportTest, testing::ValuesIn(CodecExportNames()));

TEST_F(CodecBindingTest, FailsWhenTheLibraryIsMissingOrItsInitialisationFails) {
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols());
  // An initialisation result of 0 fails a load whose exports are all present.
  fake.initResult = 0;
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  EXPECT_FALSE(library.Loaded());
}

struct StubCase {
  const char* library;
  int result;
};

class StubLibraryTest : public CodecBindingTest, public testing::WithParamInterface<StubCase> {};

// Loads real shared libraries named dir/lib<name>.so; only codec_stub_none loads and returns 0,
// and the three other stubs return -1 and stay unloaded.
TEST_P(StubLibraryTest, LoadsOnlyALibraryWithEveryExport) {
  const auto [name, result] = GetParam();
  pc.libraries.InstallHostLibrary(kCodecLibraryName, std::string(VEXA_CODEC_STUB_DIR) + "/lib" + name + ".so");
  EXPECT_EQ(library.LoadCodecLibrary(epoch), result);
  EXPECT_EQ(library.Loaded(), result == 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, StubLibraryTest,
                         testing::Values(StubCase{"codec_stub_none", 0}, StubCase{"codec_stub_MirrorRGB888", -1},
                                         StubCase{"codec_stub_JpegEncEncodeYCbCr420Planar", -1},
                                         StubCase{"codec_stub_JpegEncEncodeRGB888", -1}));

// A library of the codec's name planted in the current directory or on PATH
// is never loaded, even when the program's folder has none.
TEST_F(CodecBindingTest, OnlyTheProgramsOwnFolderIsLookedIn) {
  // A full fake codec planted outside the program's folder gives -1, is never loaded and never has
  // its initialiser called; after the folder gets a library, the load binds that one.
  FakeCodec planted;
  pc.libraries.PlantSymbols(kCodecLibraryName, planted.Symbols());
  EXPECT_EQ(library.LoadCodecLibrary(epoch), -1);
  EXPECT_EQ(pc.libraries.LoadedCount(), 0);
  EXPECT_TRUE(planted.CallsTo("ImgLibInitStatic").empty());

  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols());
  ASSERT_EQ(library.LoadCodecLibrary(epoch), 0);
  EXPECT_EQ(library.Api().SwapC4ToC3, fake.Api().SwapC4ToC3);
}

}  // namespace
}  // namespace vexa::test
