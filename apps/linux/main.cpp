// vexadisplay: the X screen on the photo frame's screen, from a Linux desktop.
#include <libusb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/device_disks.h"
#include "device/device_ids.h"
#include "engine/screen_stream.h"
#include "fps_meter.h"
#include "linux_link.h"
#include "options.h"
#include "platform/linux/libusb_hotplug.h"
#include "platform/linux/libusb_pipes.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_disks.h"
#include "platform/linux/linux_library_loader.h"
#include "platform/linux/linux_output.h"
#include "platform/linux/x11_screen.h"
#include "platform/stdio_files.h"
#include "platform/text_format.h"
#include "recovery.h"
#include "signal_waiter.h"

namespace vexa::linux_app {
namespace {

// Writes the line, prefixed with the program's name, and hands back the code, so each early return
// in Run is one statement.
int Fail(Console& errors, int code, const std::string& line) {
  errors.Write("vexadisplay: " + line + "\n");
  return code;
}

// Builds the platform objects in the order they depend on each other. --list is answered before X
// is opened. Otherwise control goes to Recovery until a signal or a failure that waiting can't
// mend; the returned value becomes the process exit code.
int Run(const Options& options, SignalWaiter& waiter) {
  StreamOutput out(stdout);
  StreamOutput errors(stderr);
  // Only with --verbose do the engine's diagnostic lines reach standard error; otherwise the
  // stream is built on a null FILE pointer.
  StreamOutput diagnostics(options.verbose ? stderr : nullptr);
  LibusbContext usb;
  if (usb.InitError() != 0) {
    return Fail(errors, kExitDeviceFailed, std::string("can't start libusb: ") + libusb_strerror(usb.InitError()));
  }
  LibusbPipes pipes(usb.Get(), kBulkUsbId, kPipeFromDevice, kPipeToDevice);
  LinuxDisks disks;
  // --list needs only libusb and the disk finder. It exits with kExitStopped (0) even when nothing
  // is plugged in.
  if (options.list) {
    DeviceDiskFinder finder(disks);
    const std::vector<DiskFinding> found = finder.Find();
    out.Write(DeviceListText(pipes.FindDevices(), found));
    return kExitStopped;
  }
  X11Screen screen;
  if (!screen.Connected()) {
    // getenv gives null when DISPLAY is unset; the message then shows empty quotes.
    const char* display = std::getenv("DISPLAY");
    return Fail(errors, kExitNoScreen,
                std::string("no X server: can't open display '") + (display != nullptr ? display : "") + "'");
  }
  if (!screen.SetRegion(options.region)) {
    const ScreenRegion& r = options.region;
    return Fail(errors, kExitUsage,
                FormatText("region %dx%d+%d+%d is not inside the %dx%d screen", r.width, r.height, r.x, r.y,
                           screen.Width(), screen.Height()));
  }
  LinuxLibraryLoader libraries;
  LinuxClock clock;
  StdioFiles files;
  // Frame period in microseconds: 1'000'000 / 30 = 33333. ParseFps keeps fps at 1 or more, so this
  // never divides by zero.
  ScreenStream stream({libraries, clock, diagnostics, diagnostics, files, pipes, pipes}, screen,
                      1'000'000 / options.fps);
  // A lost stream ends the recovery's current wait early with Wake::Lost instead of letting it
  // sleep out the rescan period.
  stream.SetLostHandler([&waiter] { waiter.Notify(Wake::Lost); });
  // Declared after stream, so it is destroyed before stream is.
  std::unique_ptr<FpsMeter> meter;
  if (options.printFps) {
    meter = std::make_unique<FpsMeter>(out);
    stream.SetFrameObserver(meter.get());
  }
  // Arrivals and departures of either personality cut the wait short; the
  // rescans find the device where libusb can't announce it.
  LibusbHotplug hotplug(usb.Get(), kBulkUsbId.vendor, [&waiter] { waiter.Notify(Wake::Changed); });
  LinuxLink link(pipes, disks, stream, screen, diagnostics, options.jpeg);
  RecoveryRules rules;
  rules.waitAtStart = options.wait;
  Recovery recovery(link, waiter, out, errors, rules);
  // Runs the whole find, switch, stream and recover loop on this thread. It returns only for a
  // signal or a fatal condition.
  const int code = recovery.Run();
  // The capture thread ends before the meter it reports to.
  stream.Stop();
  return code;
}

}  // namespace
}  // namespace vexa::linux_app

int main(int argc, char** argv) {
  using namespace vexa::linux_app;
  // First, so that every thread started later leaves the stop signals to it.
  SignalWaiter waiter;
  std::string error;
  // argv[0], the program's name, is left out.
  const std::optional<Options> options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::fprintf(stderr, "vexadisplay: %s\nTry 'vexadisplay --help'.\n", error.c_str());
    return kExitUsage;
  }
  // --help is checked only after the whole command line parsed, and it wins over every other
  // option.
  if (options->help) {
    std::fputs(Usage().c_str(), stdout);
    return kExitStopped;
  }
  return Run(*options, waiter);
}
