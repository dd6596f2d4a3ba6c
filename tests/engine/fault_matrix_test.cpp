#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

#include "platform/little_endian.h"
#include "engine_fixture.h"
#include "watchdog.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// What a fault leads to, as the tray program sees it.
enum class Outcome {
  DeviceLost,   // the thread stops and sends WM_ORG_RESOLUTION once
  StartFails,   // the next StartCapture returns 0
  InitFails,    // the next InitCapture shows "Init error" and returns 0
  NoImage,      // the next start maps the file but the device gets no frame
  StreamsOn,    // frames keep coming, and again after the next start
};

class FaultMatrixTest;

struct FaultCase {
  const char* name;
  // Called while streaming, after a random number of frames.
  void (*inject)(FaultMatrixTest& test, std::mt19937& random);
  Outcome outcome;
};

// Threads of this process; 0 where the system does not list them, and under
// ThreadSanitizer, whose runtime starts threads of its own at any time.
size_t ProcessThreads() {
#if defined(__SANITIZE_THREAD__)
  return 0;
#endif
  const std::filesystem::path tasks("/proc/self/task");
  std::error_code error;
  if (!std::filesystem::exists(tasks, error)) return 0;
  const auto entries = std::filesystem::directory_iterator(tasks, error);
  return error ? 0 : static_cast<size_t>(std::distance(begin(entries), end(entries)));
}

std::vector<uint8_t> InfoReply(uint32_t width, uint32_t height) {
  std::vector<uint8_t> reply(24, 0);
  StoreLe32(reply.data(), 1);
  reply[4] = 1;
  reply[5] = 16;
  StoreLe32(reply.data() + 8, width);
  StoreLe32(reply.data() + 12, height);
  StoreLe32(reply.data() + 20, 3);
  return reply;
}

uint32_t Seed() {
  if (const char* given = std::getenv("VEXA_FAULT_SEED")) return static_cast<uint32_t>(std::strtoul(given, nullptr, 10));
  return std::random_device{}();
}

// Streams on the simulated PC, injects one fault at a random frame, checks
// what follows, releases, counts what is left open, then repairs the fault
// and starts again as the user would (device plugged back, program started).
class FaultMatrixTest : public EngineTest, public testing::WithParamInterface<FaultCase> {
 public:
  // The cases' injections reach into the PC and the engine's inputs.
  using EngineTest::engine;
  using EngineTest::JpegSettings;
  using EngineTest::pc;
  using EngineTest::settings;
  using EngineTest::state;

  void SetUp() override {
    InstallCodec("rastrum");
    // A plain grey desktop: the device decodes every frame it is sent.
    mirror.SetDesktop(std::vector<uint8_t>(64 * 48 * 3, 0x80), 64, 48);
    threadsBefore = ProcessThreads();
    device = pc.PlugDevice();
  }
  void TearDown() override { engine.ReleaseCapture(); }

  // The pipe time limit and the engine's own waits, with room for a busy machine.
  static constexpr auto kBound = std::chrono::milliseconds(kPipeTransferLimitMilliseconds) + 5s;

  bool WaitForFrames(uint32_t count) {
    const uint32_t target = device->FramesShown() + count;
    return WaitUntil([&] { return device->FramesShown() >= target; });
  }

  // The dialog's restart of streaming with the engine's thread still running.
  int Restart() {
    engine.PauseCapture();
    const int started = engine.StartCapture();
    if (started != 0) engine.FinishCaptureStart();
    return started;
  }

  // The frame file is mapped: its size can't change; after a stop it takes
  // `bytes` more (or fewer) than the attached size, and streaming starts again.
  void ResizeFrameFile(int64_t bytes) {
    std::vector<uint8_t> contents = pc.files.Contents(sim::kMirrorFramePath);
    contents.resize(static_cast<size_t>(static_cast<int64_t>(contents.size()) + bytes), 0x40);
    EXPECT_FALSE(pc.files.WriteContents(sim::kMirrorFramePath, contents)) << "a mapped file keeps its size";
    EXPECT_TRUE(WaitForFrames(2)) << "the view stays as it was mapped";
    engine.StopCapture();
    ASSERT_TRUE(pc.files.WriteContents(sim::kMirrorFramePath, contents));
    EXPECT_EQ(engine.StartCapture(), 1);
    engine.FinishCaptureStart();
  }

  // The host build of rastrum, or a small library lacking one of its exports.
  void InstallCodec(const std::string& name) {
    pc.libraries.InstallHostLibrary(kCodecLibraryName, name == "rastrum" ? std::string(VEXA_RASTRUM_PATH)
                                                       : std::string(VEXA_CODEC_STUB_DIR) + "/lib" + name + ".so");
  }

  // No frame reaches the device for ten frame intervals.
  bool SendsNothing() {
    const size_t writes = device->WriteSizes().size();
    std::this_thread::sleep_for(330ms);
    return device->WriteSizes().size() == writes;
  }

  // A step that hangs is let go by pulling the device, so the test fails instead.
  void LetGo() {
    device->StopReading(false);
    device->HoldFrameData(false);
    device->Unplug();
  }

  std::shared_ptr<sim::SimUsbDevice> device;
  size_t threadsBefore = 0;
};

void ExpectNothingLeftOpen(FaultMatrixTest& test, const char* when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(test.pc.OpenResources(), "");
  EXPECT_EQ(test.state.worker, nullptr) << "capture thread";
  EXPECT_FALSE(test.engine.Codec().Loaded());
  // A joined thread can stay listed for a moment while the system takes it
  // down (seen on a loaded machine); one left running stays listed.
  EXPECT_TRUE(WaitUntil([&] { return ProcessThreads() == test.threadsBefore; }))
      << ProcessThreads() << " threads, " << test.threadsBefore << " before";
}

const FaultCase kCases[] = {
    {"UnplugMidFrame", [](FaultMatrixTest& t, std::mt19937& r) { t.device->UnplugAfterWrites(1 + r() % 9); },
     Outcome::DeviceLost},
    {"StalledPipe", [](FaultMatrixTest& t, std::mt19937&) { t.device->StopReading(true); }, Outcome::DeviceLost},
    {"StalledFrameData", [](FaultMatrixTest& t, std::mt19937&) { t.device->HoldFrameData(true); }, Outcome::DeviceLost},
    {"ShortWrite",
     [](FaultMatrixTest& t, std::mt19937& r) {
       // Below the largest write so far, so the next frame is cut short.
       const auto sizes = t.device->WriteSizes();
       const uint32_t largest = *std::max_element(sizes.begin(), sizes.end());
       t.pc.usb.LimitWrites(1 + r() % (largest - 1));
     },
     Outcome::DeviceLost},
    {"GarbledInfoReply",
     [](FaultMatrixTest& t, std::mt19937&) {
       t.device->SetReplyFault(sim::ReplyFault::Garbled);
       t.settings.settingsValid = 0;
     },
     Outcome::StartFails},
    {"ShortInfoReply",
     [](FaultMatrixTest& t, std::mt19937&) {
       t.device->SetReplyFault(sim::ReplyFault::Short);
       t.settings.settingsValid = 0;
     },
     Outcome::StartFails},
    {"OversizedInfoReply",
     [](FaultMatrixTest& t, std::mt19937& r) {
       t.device->InjectReply(InfoReply(4097 + r() % 100000, 480 + r() % 100000));
       t.settings.settingsValid = 0;
     },
     Outcome::StartFails},
    {"FrameFileShrinks", [](FaultMatrixTest& t, std::mt19937& r) { t.ResizeFrameFile(-1 - int64_t(r() % 4000)); },
     Outcome::NoImage},
    {"FrameFileGrows", [](FaultMatrixTest& t, std::mt19937& r) { t.ResizeFrameFile(1 + int64_t(r() % 4000)); },
     Outcome::StreamsOn},
    {"MirrorDetachedUnderTheEngine",
     [](FaultMatrixTest& t, std::mt19937&) {
       sim::SimDisplayDevice* mirror = t.pc.display.Find(kMirrorDisplayString);
       ASSERT_NE(mirror, nullptr);
       mirror->attached = false;
       mirror->width = mirror->height = 0;
     },
     Outcome::StreamsOn},
    {"CodecLacksAnExport",
     [](FaultMatrixTest& t, std::mt19937& r) {
       const char* stubs[] = {"codec_stub_MirrorRGB888", "codec_stub_JpegEncEncodeYCbCr420Planar",
                              "codec_stub_JpegEncEncodeRGB888"};
       t.InstallCodec(stubs[r() % std::size(stubs)]);
     },
     Outcome::InitFails},
    {"AbsurdSettingsSize",
     [](FaultMatrixTest& t, std::mt19937& r) {
       const std::pair<int32_t, int32_t> sizes[] = {{65536, 65536}, {0, 480}, {800, -480}, {INT32_MAX, INT32_MAX}};
       std::tie(t.settings.screenWidth, t.settings.screenHeight) = sizes[r() % std::size(sizes)];
       t.settings.settingsValid = 1;
     },
     Outcome::StartFails},
};

// Puts back what the fault changed, as plugging the device in again and
// reinstalling would.
void Repair(FaultMatrixTest& t) {
  t.pc.usb.LimitWrites(0);
  t.device->Unplug();
  t.device = t.pc.PlugDevice();
  t.InstallCodec("rastrum");
  t.settings = FaultMatrixTest::JpegSettings();
}

TEST_P(FaultMatrixTest, OutcomeThenNothingLeftAndStreamingResumes) {
  const FaultCase& fault = GetParam();
  const uint32_t seed = Seed();
  std::cout << "[ seed     ] " << fault.name << " VEXA_FAULT_SEED=" << seed << std::endl;
  SCOPED_TRACE("VEXA_FAULT_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);

  ASSERT_TRUE(StartStreaming());
  ASSERT_TRUE(WaitForFrames(1 + random() % 6));
  {
    Watchdog watchdog(kBound * 2, [this] { LetGo(); });
    fault.inject(*this, random);
    switch (fault.outcome) {
      case Outcome::DeviceLost: {
        EXPECT_TRUE(WaitUntil([&] {
          windows.PumpMessages();
          return !windows.Handled().empty();
        }));
        std::this_thread::sleep_for(50ms);
        windows.PumpMessages();
        const auto handled = windows.Handled();
        ASSERT_EQ(handled.size(), 1u) << "one device-lost message";
        EXPECT_EQ(handled[0].message, WM_ORG_RESOLUTION);
        EXPECT_TRUE(pc.debugger.Contains("go to stop \r\n"));
        break;
      }
      case Outcome::StartFails:
        EXPECT_EQ(Restart(), 0);
        EXPECT_TRUE(SendsNothing()) << "a failed start streams nothing";
        break;
      case Outcome::InitFails:
        engine.ReleaseCapture();
        EXPECT_EQ(engine.InitCapture(window), 0);
        ASSERT_EQ(pc.messageBoxes.Shown().size(), 1u);
        EXPECT_EQ(pc.messageBoxes.Shown()[0].text, "Init error");
        break;
      case Outcome::NoImage:
        EXPECT_TRUE(SendsNothing()) << "a file shorter than the frame is not read";
        break;
      case Outcome::StreamsOn:
        EXPECT_TRUE(WaitForFrames(2));
        EXPECT_EQ(Restart(), 1);
        EXPECT_TRUE(pc.display.Find(kMirrorDisplayString)->attached) << "the start attaches the mirror again";
        EXPECT_TRUE(WaitForFrames(2)) << "streams again after the start";
        break;
    }
    engine.ReleaseCapture();
    EXPECT_TRUE(watchdog.Done()) << "a step hung until the device was pulled";
  }
  ExpectNothingLeftOpen(*this, "after the fault");

  Repair(*this);
  {
    Watchdog watchdog(kBound * 2, [this] { LetGo(); });
    ASSERT_TRUE(StartStreaming()) << "the program started again";
    EXPECT_TRUE(WaitForFrames(2)) << "streaming resumes";
    engine.ReleaseCapture();
    EXPECT_TRUE(watchdog.Done()) << "a step hung until the device was pulled";
  }
  ExpectNothingLeftOpen(*this, "after the restart");
}

INSTANTIATE_TEST_SUITE_P(OneAtATime, FaultMatrixTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vexa::test
