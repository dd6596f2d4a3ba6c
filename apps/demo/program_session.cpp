/*
 * Acts as the demo's user of the program. It keeps the shared device pointer and the current
 * simulated process, writes or deletes the settings file in the simulated current directory, and
 * replaces the device on Plug and the process on Start. Exit, WaitUntilShown and Process
 * dereference process_, so Start must run before any of them.
 */
#include "program_session.h"

#include "platform/text_format.h"

namespace vexa::demo {
namespace {

// This is indexed by chipClass, which ParseInt holds to 0 to 2.
constexpr const char* kChipNames[] = {"CH_01", "CH_03", "CH_05"};

}  // namespace

ProgramSession::ProgramSession(sim::SimPc& pc, sim::SimMirrorDriver& mirror, const DemoOptions& options,
                               FrameObserver* observer)
    : pc_(pc), mirror_(mirror), options_(options), observer_(observer) {}

void ProgramSession::WriteSettings(bool present) {
  const std::string path = pc_.environment.currentDirectory + "\\vexadisplay.ini";
  if (!present) {
    pc_.files.Delete(path.c_str());
    return;
  }
  // With the default options this gives Chip=CH_01, OutFmt=JPEG, ScreenWidth=800 and
  // ScreenHeight=480, each line ending in \r\n.
  const std::string text = FormatText("[Settings]\r\nChip=%s\r\nOutFmt=%s\r\nScreenWidth=%d\r\nScreenHeight=%d\r\n",
                                      kChipNames[options_.chipClass], options_.jpeg ? "JPEG" : "YUV",
                                      options_.deviceWidth, options_.deviceHeight);
  pc_.files.WriteContents(path, {text.begin(), text.end()});
}

void ProgramSession::Plug(DeviceStart start) {
  // The old device is unplugged before our reference is dropped, since others may still hold the
  // shared_ptr.
  if (device_) device_->Unplug();
  device_.reset();
  if (start == DeviceStart::Absent) return;
  sim::SimUsbDeviceConfig config;
  config.width = options_.deviceWidth;
  config.height = options_.deviceHeight;
  config.startInMiniMonitor = start == DeviceStart::MiniMonitor;
  device_ = pc_.PlugDevice(config);
}

void ProgramSession::Start() {
  // Resetting first destroys the previous process before the new one is built.
  process_.reset();
  process_ = std::make_unique<sim::SimProgramProcess>(pc_, mirror_, observer_);
  startedAt_ = std::chrono::steady_clock::now();
  process_->Start();
}

int ProgramSession::Exit() {
  process_->PressExit();
  return process_->Wait();
}

std::string ProgramSession::DeviceMode() const {
  if (!device_) return "absent";
  if (device_->DiskPresent()) return "mass-storage";
  if (device_->PresentsInterface()) return "mini-monitor";
  // A device that shows neither a disk nor the interface is reported as switching or as absent,
  // depending on its personality.
  return device_->Personality() == sim::UsbPersonality::Switching ? "switching" : "absent";
}

}  // namespace vexa::demo
