// The streaming engine on the simulated PC: the mirror driver keeps the
// desktop (an image with a moving square) in the frame file, the engine starts
// as the tray dialog starts it and streams to a simulated device, and at the
// end one summary line tells what arrived and how well.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>
#include <utility>

#include "area_scale.h"
#include "demo_faults.h"
#include "demo_options.h"
#include "demo_stats.h"
#include "device/display_control.h"
#include "engine/capture_engine.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/sim_windows.h"
#include "png_file.h"
#include "psnr.h"
#if defined(VEXA_DEMO_X11)
#include "platform/linux/x11_screen.h"
#endif

namespace vexa::demo {
namespace {

constexpr auto kPaintPeriod = std::chrono::microseconds(kFramePeriodMicroseconds);

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Where the desktop comes from: the image named, else the live screen of
// $DISPLAY when an X server answers, else the shared desktop image.
class DesktopSource {
 public:
  explicit DesktopSource(const std::string& path) : path_(path) {}

  bool Read(Bgr888Image& desktop) {
#if defined(VEXA_DEMO_X11)
    if (path_.empty() && screen_.Grab(desktop)) {
      live_ = true;
      return true;
    }
#endif
    if (path_.empty()) path_ = std::string(VEXA_SHARED_DATA) + "/desktop-1920x1080.png";
    return ReadPngBgr(path_, desktop);
  }
  // Reads the live screen again; false for an image, which does not change.
  bool Refresh(Bgr888Image& desktop) {
#if defined(VEXA_DEMO_X11)
    return live_ && screen_.Grab(desktop);
#else
    return false;
#endif
  }
  std::string Name() const { return live_ ? "the live X screen" : path_; }

 private:
  std::string path_;
  bool live_ = false;
#if defined(VEXA_DEMO_X11)
  X11Screen screen_;
#endif
};

int Run(const DemoOptions& options) {
  std::error_code outError;
  std::filesystem::create_directories(options.outDir, outError);
  if (outError) {
    std::fprintf(stderr, "can't create %s: %s\n", options.outDir.c_str(), outError.message().c_str());
    return 1;
  }
  DesktopSource source(options.desktop);
  Bgr888Image desktop;
  if (!source.Read(desktop)) {
    std::fprintf(stderr, "can't read the desktop %s\n", source.Name().c_str());
    return 1;
  }
  std::printf("desktop: %s, %dx%d\n", source.Name().c_str(), desktop.width, desktop.height);
  sim::SimPc pc;
  sim::SimWindows windows;
  pc.libraries.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
  pc.display.PrimaryMode().pelsWidth = static_cast<uint32_t>(desktop.width);
  pc.display.PrimaryMode().pelsHeight = static_cast<uint32_t>(desktop.height);
  sim::SimMirrorDriver mirror(pc.files, pc.display);
  mirror.SetDesktop(desktop.pixels, desktop.width, desktop.height);
  mirror.SetMovingElement(!options.still);
  // The settings are valid, so the engine takes --chip from them and never asks the device.
  auto device = pc.PlugDevice({.width = options.deviceWidth, .height = options.deviceHeight});

  CaptureState state;
  AppSettings settings;
  settings.screenWidth = options.deviceWidth;
  settings.screenHeight = options.deviceHeight;
  settings.chipIndex = options.chipClass;
  settings.outputNotYuv = options.jpeg ? 1 : 0;
  settings.settingsValid = 1;
  DisplayControl display({pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes}, state.displayMode, false);
  bool deviceLost = false;
  const OsHandle window = windows.OpenWindow([&](const sim::SimMessage&) {
    deviceLost = true;
    return 0;
  });
  StreamStats stats;
  CaptureEngine engine({pc.libraries, pc.clock, pc.console, pc.debugger, pc.files, pc.files, pc.display, windows,
                        pc.messageBoxes, pc.usb, pc.usb},
                       state, settings, display);
  engine.SetFrameObserver(&stats);

  const auto start = [&] {
    try {
      if (engine.InitCapture(window) == 0 || !mirror.Paint(0) || engine.StartCapture() == 0) return false;
    } catch (const CaptureStartError&) {
      return false;
    }
    engine.FinishCaptureStart();
    return true;
  };
  engine.RememberOriginalMode(1, 0, 0, 0, 0);
  if (!start()) {
    std::fprintf(stderr, "streaming did not start\n%s", pc.console.Text().c_str());
    return 1;
  }
  std::unique_ptr<FaultInjector> faults;
  if (options.randomFaults) {
    faults = std::make_unique<FaultInjector>(FaultTarget{pc, engine, state, settings, start}, device,
                                             std::random_device{}());
  }

  const double cpuStart = CpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  const auto end = begin + std::chrono::seconds(options.seconds);
  uint32_t tick = 0;
  for (auto next = begin; std::chrono::steady_clock::now() < end && (faults || !deviceLost); next += kPaintPeriod) {
    std::this_thread::sleep_until(next);
    Bgr888Image live;
    if (source.Refresh(live) && live.width == desktop.width && live.height == desktop.height) {
      desktop = std::move(live);
      mirror.SetDesktop(desktop.pixels, desktop.width, desktop.height);
    }
    mirror.Paint(++tick);
    windows.PumpMessages();
    if (faults) {
      faults->Tick(std::exchange(deviceLost, false));
      device = faults->Device();
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double cpu = CpuSeconds() - cpuStart;

  // Let the last desktop state reach the device, then hold the thread to read it.
  const uint32_t shown = device->FramesShown();
  for (int wait = 0; wait < 500 && device->FramesShown() < shown + 2; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  engine.PauseCapture();
  const std::vector<uint8_t> picture = device->Picture();
  const DeviceTally tally{device->FramesShown(), device->BadFrames() + device->BadHeaders()};
  const std::vector<uint8_t> expected =
      AreaScaleBgr(mirror.Render(tick, desktop.width, desktop.height), desktop.width, desktop.height,
                   options.deviceWidth, options.deviceHeight);
  const std::vector<FrameReport> reports = stats.Reports();
  engine.ReleaseCapture();

  const std::string png = options.outDir + "/device.png";
  if (!WritePngBgr(png, {options.deviceWidth, options.deviceHeight, picture})) {
    std::fprintf(stderr, "can't write %s\n", png.c_str());
  }
  std::printf("cpu: %.1f%% of one core for the process (the simulated device decodes every frame)\n",
              100.0 * cpu / wall);
  std::printf("%s\n", SummaryLine(reports, tally, wall, PicturePsnr(picture, expected)).c_str());
  if (faults) {
    const std::string line = faults->SummaryLine();
    std::printf("%s\n", line.c_str());
    return line.ends_with("leaks: none") ? 0 : 1;
  }
  return deviceLost ? 1 : 0;
}

}  // namespace
}  // namespace vexa::demo

int main(int argc, char** argv) {
  const auto options = vexa::demo::ParseOptions(argc, argv);
  return options ? vexa::demo::Run(*options) : 2;
}
