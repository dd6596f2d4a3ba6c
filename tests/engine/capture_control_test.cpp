#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>
#include <chrono>
#include <thread>

#include "engine_fixture.h"
#include "engine/tick_grid.h"
#include "fake_codec.h"

namespace vexa::test {
namespace {

// The engine over a codec whose entry points record their calls.
class CaptureControlTest : public EngineTest {
 protected:
  void SetUp() override { pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols()); }
  // The thread calls into the fake codec, a member of this fixture: it ends first.
  void TearDown() override { engine.ReleaseCapture(); }

  CaptureWorker& Worker() { return *state.worker; }
  int TargetCount() {
    int count = 0;
    for (StreamTarget* t = Worker().targets.get(); t != nullptr; t = t->next.get()) ++count;
    return count;
  }
  // Waits (really) until the capture thread has left its loop.
  static bool WaitForThreadEnd(const CaptureWorker& worker) {
    return WaitUntil([&] { return worker.ended.load() != 0 || worker.exited.load() != 0; });
  }

  FakeCodec fake;
};

struct FormatCase {
  int32_t chip;
  int32_t deviceWidth;
  int32_t qualityFormat;
};

class QualityFormatTest : public CaptureControlTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(QualityFormatTest, FollowsChipAndDeviceWidth) {
  const auto [chip, width, format] = GetParam();
  ASSERT_EQ(engine.InitCapture(window), 1);
  state.chipClass = chip;
  state.deviceWidth = width;
  ASSERT_EQ(engine.SetCaptureMode(MirrorFull, 0), 1);
  EXPECT_EQ(engine.CurrentFrameFormat(), format);
  EXPECT_EQ(engine.SetCaptureMode(MirrorArea, 1), 1);
  EXPECT_EQ(engine.CurrentFrameFormat(), FrameJpeg);
  EXPECT_EQ(state.qualityFormat.load(), format) << "Speed leaves the quality format as it was";
}

INSTANTIATE_TEST_SUITE_P(Chips, QualityFormatTest,
                         testing::Values(FormatCase{0, 719, FrameYuv420SemiPlanar}, FormatCase{0, 720, FrameYuv422Interleaved},
                                         FormatCase{1, 1024, FrameYuv420SemiPlanar}, FormatCase{2, 800, FrameYuv420SemiPlanar}));

TEST_F(CaptureControlTest, ASettingsSizeOutsideAnyScreenFailsTheStartAndStreamsNothing) {
  const auto device = pc.PlugDevice();
  ASSERT_EQ(engine.InitCapture(window), 1);
  ASSERT_TRUE(mirror.Paint(0));
  const std::pair<int32_t, int32_t> sizes[] = {{65536, 65536}, {0, 480}, {800, -480}, {-800, -480}, {4097, 480}};
  for (const auto& [width, height] : sizes) {
    settings.screenWidth = width;
    settings.screenHeight = height;
    EXPECT_EQ(engine.StartCapture(), 0) << width << "x" << height;
    EXPECT_EQ(state.deviceWidth.load(), 0) << width << "x" << height;
    EXPECT_EQ(state.deviceHeight.load(), 0) << width << "x" << height;
  }
  EXPECT_TRUE(device->WriteSizes().empty()) << "valid settings ask the device nothing; a bad size sends nothing";
  EXPECT_EQ(Worker().targets, nullptr);
}

TEST_F(CaptureControlTest, QualityIsRecomputedFromTheWidthOfThatMoment) {
  ASSERT_EQ(engine.InitCapture(window), 1);
  state.deviceWidth = 800;
  engine.SetCaptureMode(MirrorFull, 0);
  EXPECT_EQ(engine.CurrentFrameFormat(), FrameYuv422Interleaved);
  engine.SetCaptureMode(MirrorFull, 1);
  state.deviceWidth = 640;
  engine.SetCaptureMode(MirrorFull, 0);
  EXPECT_EQ(engine.CurrentFrameFormat(), FrameYuv420SemiPlanar);
}

TEST_F(CaptureControlTest, InitLoadsTheCodecStartsTheThreadAndReportsNoMode) {
  ASSERT_EQ(engine.InitCapture(window), 1);
  EXPECT_EQ(state.displayMode.load(), kDisplayNone);
  EXPECT_EQ(engine.GetDisplayMode(), 0);
  EXPECT_EQ(Worker().quality, 90);
  EXPECT_EQ(Worker().intervalMicroseconds, 33333);
  EXPECT_EQ(Worker().grab, nullptr) << "until the start finishes the thread only keeps the tick";
}

TEST_F(CaptureControlTest, InitFailsWithItsMessageWhenTheCodecIsIncomplete) {
  pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols("MirrorRGB888"));
  EXPECT_EQ(engine.InitCapture(window), 0);
  EXPECT_EQ(state.worker, nullptr);
  ASSERT_EQ(pc.messageBoxes.Shown().size(), 1u);
  EXPECT_EQ(pc.messageBoxes.Shown()[0].text, "Init error");
}

TEST_F(CaptureControlTest, SetCaptureModeKeepsTheModeForTheSameRequestOrMode3) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  const int32_t format = Worker().targets->format.load();
  EXPECT_EQ(engine.SetCaptureMode(MirrorFull, 1), 1);
  EXPECT_EQ(engine.SetCaptureMode(3, 0), 1);
  EXPECT_EQ(state.displayMode.load(), MirrorFull);
  EXPECT_EQ(state.speedMode.load(), 1);
  EXPECT_EQ(Worker().targets->format.load(), format);
}

TEST_F(CaptureControlTest, ModeChangesUpdateTheOneTargetAndRestartIgnoresModeOnReopen) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  ASSERT_EQ(TargetCount(), 1);
  EXPECT_EQ(Worker().targets->format.load(), FrameJpeg);
  EXPECT_EQ(engine.SetCaptureMode(MirrorArea, 0), 1);
  EXPECT_EQ(Worker().targets->format.load(), FrameYuv422Interleaved);
  EXPECT_EQ(TargetCount(), 1);

  EXPECT_EQ(engine.RestartCapture(1, Extension, 1), 1);
  EXPECT_EQ(state.displayMode.load(), MirrorArea) << "reopening ignores mode and speed";
  EXPECT_EQ(TargetCount(), 1);
  EXPECT_EQ(Worker().pauseState.load(), kRunning);

  EXPECT_EQ(engine.SetCaptureMode(Extension, 1), 1);
  EXPECT_EQ(state.displayMode.load(), Extension);
  EXPECT_EQ(Worker().targets->format.load(), FrameJpeg);
}

TEST_F(CaptureControlTest, ANewTargetFromSetCaptureModeLeavesTheThreadAsHeldAsItWas) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  // As after a device command: the target is gone and the thread held.
  engine.RemoveStreamTarget(state.outPipe);
  ASSERT_EQ(TargetCount(), 0);
  ASSERT_EQ(engine.SetCaptureMode(MirrorArea, 1), 1);
  EXPECT_EQ(TargetCount(), 1);
  EXPECT_EQ(Worker().pauseState.load(), kPaused);

  engine.RemoveStreamTarget(state.outPipe);
  engine.ResumeCapture();
  ASSERT_EQ(engine.SetCaptureMode(MirrorFull, 1), 1);
  EXPECT_EQ(TargetCount(), 1);
  EXPECT_EQ(Worker().pauseState.load(), kRunning);
}

TEST_F(CaptureControlTest, TheFrameFileCanBeClosedWhileTheThreadStreams) {
  const auto device = pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  // Frames of a still desktop make no codec calls, but each reaches the device.
  const auto framesReceived = [&] { return device->FramesShown() + device->BadFrames(); };
  // As the dialog's driver release does: no pause before closing the file.
  for (int round = 0; round < 20; ++round) {
    const uint32_t frames = framesReceived();
    ASSERT_TRUE(WaitUntil([&] { return framesReceived() > frames; }));
    EXPECT_NE(engine.FrameFileOf().CloseFrameFile(), 0);
    ASSERT_NE(engine.FrameFileOf().MapFrameFile(), nullptr);
  }
  EXPECT_EQ(pc.files.MappedViewCount(), 1u);
}

TEST_F(CaptureControlTest, AddStreamTargetUpdatesByPipeAndIgnoresEmptyTargets) {
  ASSERT_EQ(engine.InitCapture(window), 1);
  engine.PauseCapture();
  engine.AddStreamTarget(&Worker(), 0x55, 800, 480, FrameJpeg);
  engine.AddStreamTarget(&Worker(), 0x55, 640, 480, FrameYuv420SemiPlanar);
  engine.AddStreamTarget(&Worker(), 0x66, 0, 480, FrameJpeg);
  engine.AddStreamTarget(&Worker(), 0x66, 800, 480, 0);
  engine.AddStreamTarget(&Worker(), 0, 800, 480, FrameJpeg);
  ASSERT_EQ(TargetCount(), 1);
  EXPECT_EQ(Worker().targets->width, 640);
  EXPECT_EQ(Worker().targets->format.load(), FrameYuv420SemiPlanar);
  engine.RemoveStreamTarget(&Worker(), 0x55);
  EXPECT_EQ(TargetCount(), 0);
}

TEST_F(CaptureControlTest, NoThreadMeansNothingToPauseOrResume) {
  EXPECT_EQ(engine.PauseCapture(), 1);
  EXPECT_EQ(engine.ResumeCapture(), 1);
}

TEST_F(CaptureControlTest, AThreadThatEndedIsNeitherWaitedForByPauseNorByDestroy) {
  ASSERT_EQ(engine.InitCapture(window), 1);
  Worker().stopRequested = 1;
  ASSERT_TRUE(WaitForThreadEnd(Worker()));
  EXPECT_EQ(engine.PauseCapture(), 0);
  engine.ReleaseCapture();
  EXPECT_EQ(state.worker, nullptr);
  EXPECT_FALSE(pc.console.Contains("wait exit!\n"));
}

TEST_F(CaptureControlTest, PauseWaitsForTheThreadToHoldAndResumeLetsItGo) {
  ASSERT_EQ(engine.InitCapture(window), 1);
  EXPECT_EQ(engine.PauseCapture(), 0);
  EXPECT_EQ(Worker().pauseState.load(), kPaused);
  EXPECT_EQ(engine.PauseCapture(), 0) << "already held";
  EXPECT_EQ(engine.ResumeCapture(), 0);
  EXPECT_EQ(Worker().pauseState.load(), kRunning);
}

TEST_F(CaptureControlTest, DestroyFreesTargetsAndStopsTheThread) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  engine.ReleaseCapture();
  EXPECT_EQ(state.worker, nullptr);
  EXPECT_TRUE(pc.console.Contains("wait exit2!\n"));
  EXPECT_FALSE(engine.Codec().Loaded());
  EXPECT_EQ(state.outPipe, kInvalidHandle);
  EXPECT_EQ(pc.files.MappedViewCount(), 0u);
}

std::mutex sendsMutex;
std::vector<std::tuple<OsHandle, int32_t, int32_t, int32_t>> sends;  // pipe, width, format, length

int RecordingSend(CaptureWorker&, const uint8_t*, int32_t width, int32_t, int32_t length, int32_t format,
                  OsHandle pipe) {
  std::lock_guard<std::mutex> lock(sendsMutex);
  sends.emplace_back(pipe, width, format, length);
  return 0;
}

TEST_F(CaptureControlTest, TargetsSharingSizeAndFormatGetOneEncodePerFrame) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  engine.PauseCapture();
  {
    std::lock_guard<std::mutex> lock(sendsMutex);
    sends.clear();
  }
  engine.SetCaptureCallbacks(&Worker(), CaptureEngine::GrabMirrorFrame, RecordingSend);
  engine.AddStreamTarget(&Worker(), 0x71, 800, 480, FrameJpeg);
  engine.AddStreamTarget(&Worker(), 0x72, 640, 480, FrameJpeg);
  engine.AddStreamTarget(&Worker(), 0x73, 800, 480, FrameYuv420SemiPlanar);
  // Frames of a still desktop make no codec calls; every frame is sent to
  // the first target.
  const auto framesTo0x71 = [&] {
    std::lock_guard<std::mutex> lock(sendsMutex);
    return static_cast<size_t>(std::count_if(sends.begin(), sends.end(), [](const auto& s) {
      return std::get<0>(s) == OsHandle(0x71);
    }));
  };
  const size_t encodesBefore = fake.CallsTo("JpegEncInit").size();
  engine.ResumeCapture();
  ASSERT_TRUE(WaitUntil([&] { return framesTo0x71() >= 3; }));
  engine.PauseCapture();
  const size_t frames = framesTo0x71();
  // The desktop stays still, so only the first frame is encoded.
  EXPECT_EQ(fake.CallsTo("JpegEncInit").size() - encodesBefore, 2u) << "800x480 and 640x480";
  std::lock_guard<std::mutex> lock(sendsMutex);
  EXPECT_EQ(sends.size(), 4 * frames) << "every target gets every frame";
  std::map<OsHandle, int> perPipe;
  for (const auto& [pipe, width, format, length] : sends) {
    ++perPipe[pipe];
    EXPECT_EQ(length, format == FrameJpeg ? 1000 : 576000);
  }
  EXPECT_EQ(perPipe.size(), 4u);
}

// The control side's stop lands while the frame is on its way, and the frame fails.
int StopThenFailSend(CaptureWorker& worker, const uint8_t*, int32_t, int32_t, int32_t, int32_t, OsHandle) {
  worker.stopRequested = 1;
  return -1;
}

TEST_F(CaptureControlTest, AFailedSendAfterAStopSendsNoDeviceLostMessage) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  engine.PauseCapture();
  engine.SetCaptureCallbacks(&Worker(), CaptureEngine::GrabMirrorFrame, StopThenFailSend);
  engine.ResumeCapture();
  // A message now would wait for this thread, which may be joining the capture thread.
  const bool ended = WaitForThreadEnd(Worker());
  EXPECT_EQ(windows.PumpMessages(), 0);
  ASSERT_TRUE(ended);
  EXPECT_EQ(Worker().deviceLost.load(), 1) << "the control side still learns the device is gone";
  EXPECT_TRUE(windows.Handled().empty());
}

int NoImageGrab(CaptureWorker&, const uint8_t** image, int32_t* width, int32_t* height, int32_t*, int32_t*,
                int32_t*) {
  *image = nullptr;
  *width = 0;
  *height = 0;
  return 0;
}

// An unpaced thread (period 0) with nothing to do must still give the core
// away between passes: without a grab step, and with one that finds no image.
TEST_F(CaptureControlTest, AnUnpacedThreadWithoutFramesSleeps) {
  int64_t epoch = 0;
  ASSERT_EQ(engine.Codec().LoadCodecLibrary(epoch), 0);
  ASSERT_EQ(engine.StartCaptureThread(window, 90, 0), 0);
  for (const GrabCallback grab : {GrabCallback{nullptr}, GrabCallback{NoImageGrab}}) {
    engine.PauseCapture();
    engine.SetCaptureCallbacks(&Worker(), grab, nullptr);
    engine.ResumeCapture();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // out of the pause's own sleeps
    const uint64_t slept = pc.clock.TotalSleptMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_GT(pc.clock.TotalSleptMilliseconds(), slept) << (grab == nullptr ? "no grab step" : "no image");
  }
}

int FailingSend(CaptureWorker&, const uint8_t*, int32_t, int32_t, int32_t, int32_t, OsHandle) { return -1; }

// In the 1:1 mode every failed frame restores the saved mode (here the change
// fails, so the thread tries again at once) while the dialog saves one mode
// after another: each restore must name one whole saved mode.
TEST_F(CaptureControlTest, ARestoreNeverReadsASavedModeHalfWritten) {
  pc.PlugDevice();
  ASSERT_TRUE(StartStreaming());
  pc.display.FailPrimaryChanges(-1);  // DISP_CHANGE_FAILED
  engine.PauseCapture();
  engine.SetCaptureCallbacks(&Worker(), CaptureEngine::GrabMirrorFrame, FailingSend);
  engine.RememberOriginalMode(0, 1920, 1080, 60, 32);
  engine.ResumeCapture();
  // A ThreadSanitizer build takes far longer for its first frames.
#if defined(__SANITIZE_THREAD__)
  const auto duration = std::chrono::milliseconds(5000);
#else
  const auto duration = std::chrono::milliseconds(500);
#endif
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    engine.RememberOriginalMode(0, 1920, 1080, 60, 32);
    engine.RememberOriginalMode(0, 1280, 1024, 75, 16);
  }
  // The thread has ended before the changes are read: a held thread may
  // still be inside its change of the mode.
  engine.ReleaseCapture();
  size_t restores = 0;
  for (const sim::ModeChange& change : pc.display.Changes()) {
    if (!change.deviceName.empty()) continue;
    ++restores;
    const DevMode& m = change.mode;
    const bool first = m.pelsWidth == 1920 && m.pelsHeight == 1080 && m.displayFrequency == 60 && m.bitsPerPel == 32;
    const bool second = m.pelsWidth == 1280 && m.pelsHeight == 1024 && m.displayFrequency == 75 && m.bitsPerPel == 16;
    ASSERT_TRUE(first || second) << m.pelsWidth << "x" << m.pelsHeight << " " << m.displayFrequency << " Hz "
                                 << m.bitsPerPel << " bits, restore " << restores;
  }
  // Many restores on an optimised build, a few on a sanitised one.
  EXPECT_GT(restores, 0u);
}

// A test clock: once released, time moves only when the engine sleeps, up
// to a limit.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t limitMicroseconds) : limit_(limitMicroseconds) {}
  void Release() { released_ = true; }
  void Sleep(uint32_t milliseconds) override {
    const int64_t now = now_.load();
    const bool released = released_.load();
    if (!released || now >= limit_) {
      if (released) ++sleepsAtLimit_;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      return;
    }
    now_ = std::min(limit_, now + 1000 * static_cast<int64_t>(milliseconds));
  }
  int64_t PerformanceCounter() override { return now_.load() * 10; }  // 10 MHz counter
  int64_t PerformanceFrequency() override { return 10'000'000; }
  // Sleeps asked for once time stood still: two mean a whole loop of the
  // thread ran at the limit, so it has seen every tick before it.
  int SleepsAtLimit() const { return sleepsAtLimit_.load(); }

 private:
  const int64_t limit_;
  std::atomic<int64_t> now_{5'000'000};
  std::atomic<bool> released_{false};
  std::atomic<int> sleepsAtLimit_{0};
};

std::atomic<int> grabs{0};

int CountingGrab(CaptureWorker&, const uint8_t**, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) {
  ++grabs;
  return 1;
}

TEST_F(CaptureControlTest, OneGrabPerTickOfTheGridThroughTheClockPort) {
  ManualClock clock(6'000'000);  // one simulated second after the start
  const EnginePorts ports{pc.libraries, clock,    pc.console,      pc.debugger, pc.files, pc.files,
                          pc.display,   windows,  pc.messageBoxes, pc.usb,      pc.usb};
  CaptureEngine paced(ports, state, settings, display);
  int64_t epoch = 0;
  ASSERT_EQ(paced.Codec().LoadCodecLibrary(epoch), 0);
  grabs = 0;
  ASSERT_EQ(paced.StartCaptureThread(window, 90, 33333), 0);
  paced.PauseCapture();
  paced.SetCaptureCallbacks(state.worker.get(), CountingGrab, nullptr);
  paced.ResumeCapture();
  clock.Release();
  ASSERT_TRUE(WaitUntil([&] { return clock.SleepsAtLimit() >= 2; }));
  // Ticks at 33,333 us steps from the thread's start: 30 of them in the second.
  EXPECT_EQ(grabs.load(), 30);
  paced.ReleaseCapture();
}

TEST(TickGridTest, ALateFrameDropsTheTicksItMissed) {
  ManualClock clock(100'000'000);
  clock.Release();
  TickGrid grid(clock, 0, 33333);
  const int64_t base = grid.Base();
  EXPECT_FALSE(grid.Due());
  clock.Sleep(80);  // 80,000 us after the base
  EXPECT_TRUE(grid.Due());
  EXPECT_EQ(grid.Base(), base + 66666);
  clock.Sleep(10);
  EXPECT_FALSE(grid.Due()) << "the grid stays in place; no catching up";
  TickGrid unpaced(clock, 0, 0);
  EXPECT_TRUE(unpaced.Due());
}

TEST(TickGridTest, CounterConversionDoesNotOverflow) {
  const int64_t counts = INT64_MAX / 2;
  const int64_t frequency = 3'000'000'007;
  const auto exact = static_cast<int64_t>(static_cast<__int128>(counts) * 1'000'000 / frequency);
  EXPECT_NEAR(static_cast<double>(CounterMicroseconds(counts, frequency)), static_cast<double>(exact), 1.0);
  EXPECT_EQ(CounterMicroseconds(-25'000'000, 10'000'000), -2'500'000);
}

}  // namespace
}  // namespace vexa::test
