// The tray program on the simulated PC: it starts as on Windows (settings,
// driver check, dialog, the device switched from its disk to its display
// mode), the mirror driver keeps the desktop (an image with a moving square)
// in the frame file while the program streams it to the simulated device,
// then the user presses Exit; lines tell how the start and the exit went and
// what arrived how well.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "area_scale.h"
#include "demo_faults.h"
#include "demo_options.h"
#include "demo_stats.h"
#include "device/display_control.h"
#include "device/driver_check.h"
#include "engine/capture_engine.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_pc.h"
#include "platform/text_format.h"
#include "png_file.h"
#include "program_session.h"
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

// "program: device mode at start M, at exit M; first frame after S s; exit code C".
std::string ProgramLine(const std::string& atStart, const std::string& atExit,
                        std::optional<double> firstFrameSeconds, int exitCode) {
  const std::string firstFrame =
      firstFrameSeconds ? FormatText("first frame after %.2f s", *firstFrameSeconds) : std::string("no frame");
  return FormatText("program: device mode at start %s, at exit %s; %s; exit code %d", atStart.c_str(),
                    atExit.c_str(), firstFrame.c_str(), exitCode);
}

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
  pc.libraries.InstallHostLibrary(kCodecLibraryName, VEXA_RASTRUM_PATH);
  pc.display.PrimaryMode().pelsWidth = static_cast<uint32_t>(desktop.width);
  pc.display.PrimaryMode().pelsHeight = static_cast<uint32_t>(desktop.height);
  sim::SimMirrorDriver mirror(pc.files, pc.display);
  mirror.SetDesktop(desktop.pixels, desktop.width, desktop.height);
  mirror.SetMovingElement(!options.still);

  StreamStats stats;
  ProgramSession session(pc, mirror, options, &stats);
  // The settings name the device's size, chip and format, so the engine never asks the device.
  session.WriteSettings(true);
  session.Plug(options.deviceStart);
  if (options.driversMissing) {
    // The driver check installs both with devcon; the reboot prompt it then
    // shows is answered "later", the simulated user's answer to every dialog.
    pc.registry.DeleteKey(kBulkDriverKey);
    pc.display.RemoveDevice(kMirrorDisplayString);
  }
  const std::string modeAtStart = session.DeviceMode();
  session.Start();
  const auto programStart = session.StartedAt();
  const bool shown = session.WaitUntilShown();
  std::unique_ptr<FaultInjector> faults;
  if (options.randomFaults && shown) faults = std::make_unique<FaultInjector>(pc, session, std::random_device{}());

  const double cpuStart = CpuSeconds();
  const auto begin = std::chrono::steady_clock::now();
  const auto end = begin + std::chrono::seconds(shown ? options.seconds : 0);
  uint32_t tick = 0;
  for (auto next = begin; std::chrono::steady_clock::now() < end && (faults || !session.Process().Finished());
       next += kPaintPeriod) {
    std::this_thread::sleep_until(next);
    Bgr888Image live;
    if (source.Refresh(live) && live.width == desktop.width && live.height == desktop.height) {
      desktop = std::move(live);
      mirror.SetDesktop(desktop.pixels, desktop.width, desktop.height);
    }
    mirror.Paint(++tick);
    if (faults) faults->Tick();
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const double cpu = CpuSeconds() - cpuStart;
  // Ended before its user pressed Exit: the device was lost.
  const bool endedEarly = shown && session.Process().Finished();

  // Let the last desktop state reach the device; nothing paints after it, so
  // the device's screen stays that state whatever the thread sends until Exit.
  std::vector<uint8_t> picture;
  DeviceTally tally;
  if (const auto& device = session.Device()) {
    const uint32_t before = device->FramesShown();
    for (int wait = 0; shown && wait < 500 && device->FramesShown() < before + 2; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    picture = device->Picture();
    tally = {device->FramesShown(), device->BadFrames() + device->BadHeaders()};
  }
  const int exitCode = session.Exit();
  const std::string leftOpen = session.Process().LeftOpen();
  const std::vector<FrameReport> reports = stats.Reports();

  for (const auto& shownBox : pc.messageBoxes.Shown()) std::printf("message box: %s\n", shownBox.text.c_str());
  std::optional<double> firstFrame;
  if (const auto first = stats.FirstDelivery()) firstFrame = std::chrono::duration<double>(*first - programStart).count();
  std::printf("%s\n", ProgramLine(modeAtStart, session.DeviceMode(), firstFrame, exitCode).c_str());
  double psnr = 0;
  if (!picture.empty()) {
    const std::string png = options.outDir + "/device.png";
    if (!WritePngBgr(png, {options.deviceWidth, options.deviceHeight, picture})) {
      std::fprintf(stderr, "can't write %s\n", png.c_str());
    }
    psnr = PicturePsnr(picture, AreaScaleBgr(mirror.Render(tick, desktop.width, desktop.height), desktop.width,
                                             desktop.height, options.deviceWidth, options.deviceHeight));
  }
  if (shown) {
    std::printf("cpu: %.1f%% of one core for the process (the simulated device decodes every frame)\n",
                100.0 * cpu / wall);
  }
  std::printf("%s\n", SummaryLine(reports, tally, wall, psnr).c_str());
  if (!leftOpen.empty()) std::fprintf(stderr, "left open after the exit:%s\n", leftOpen.c_str());
  if (faults) {
    const std::string line = faults->SummaryLine();
    std::printf("%s\n", line.c_str());
    return line.ends_with("leaks: none") && leftOpen.empty() ? 0 : 1;
  }
  return endedEarly || !leftOpen.empty() ? 1 : exitCode;
}

}  // namespace
}  // namespace vexa::demo

int main(int argc, char** argv) {
  const auto options = vexa::demo::ParseOptions(argc, argv);
  return options ? vexa::demo::Run(*options) : 2;
}
