#include "apps/demo/demo_faults.h"

#include <array>
#include <chrono>
#include <thread>

namespace vexa::demo {
namespace {

constexpr int kTicksPerSecond = 30;
// Long enough for a stalled write to reach the pipe time limit.
constexpr int kRecoverAfterTicks = 5 * kTicksPerSecond;

enum class Fault { UnplugMidFrame, StalledPipe, ShortWrite, GarbledReply, ShortReply };
constexpr std::array kFaults{Fault::UnplugMidFrame, Fault::StalledPipe, Fault::ShortWrite, Fault::GarbledReply,
                             Fault::ShortReply};

}  // namespace

FaultInjector::FaultInjector(const FaultTarget& target, std::shared_ptr<sim::SimUsbDevice> device, uint32_t seed)
    : target_(target), device_(std::move(device)), random_(seed) {
  ticksToNext_ = kTicksPerSecond * (1 + static_cast<int>(random_() % 4));
}

void FaultInjector::Tick(bool deviceLost) {
  if (pending_) {
    ++ticksSinceFault_;
    if (deviceLost || ticksSinceFault_ >= kRecoverAfterTicks) Recover();
    return;
  }
  if (--ticksToNext_ <= 0) Inject();
}

void FaultInjector::Inject() {
  ++injected_;
  pending_ = true;
  ticksSinceFault_ = 0;
  switch (kFaults[random_() % kFaults.size()]) {
    case Fault::UnplugMidFrame:
      device_->UnplugAfterWrites(1 + random_() % 9);
      break;
    case Fault::StalledPipe:
      device_->StopReading(true);
      break;
    case Fault::ShortWrite:
      target_.pc.usb.LimitWrites(1 + random_() % 60000);
      break;
    case Fault::GarbledReply:
    case Fault::ShortReply: {
      // A new start asks the device, which answers badly: the start fails.
      device_->SetReplyFault(random_() % 2 == 0 ? sim::ReplyFault::Garbled : sim::ReplyFault::Short);
      const int32_t valid = target_.settings.settingsValid;
      target_.settings.settingsValid = 0;
      target_.engine.PauseCapture();
      const bool refused = target_.engine.StartCapture() == 0;
      target_.settings.settingsValid = valid;
      if (!refused) leaks_ += " (a bad reply was accepted)";
      Recover();
      break;
    }
  }
}

std::string FaultInjector::Leaks() const {
  std::string leaks = target_.pc.OpenResources();
  if (target_.state.worker != nullptr) leaks += " capture thread";
  return leaks;
}

void FaultInjector::Recover() {
  pending_ = false;
  target_.engine.ReleaseCapture();
  const std::string leaks = Leaks();
  leaks_ += leaks;
  // Plugged in again, as a user would, and started again.
  target_.pc.usb.LimitWrites(0);
  device_->Unplug();
  device_ = target_.pc.PlugDevice(device_->Config());
  const uint32_t shownBefore = device_->FramesShown();
  bool streams = target_.start();
  for (int wait = 0; streams && wait < 200 && device_->FramesShown() == shownBefore; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  streams = streams && device_->FramesShown() > shownBefore;
  if (leaks.empty() && streams) ++survived_;
  if (!streams) leaks_ += " (streaming did not start again)";
  ticksToNext_ = kTicksPerSecond * (1 + static_cast<int>(random_() % 4));
}

std::string FaultInjector::SummaryLine() const {
  return "faults: " + std::to_string(injected_) + " injected, " + std::to_string(survived_) +
         " survived; leaks: " + (leaks_.empty() ? std::string("none") : leaks_.substr(1));
}

}  // namespace vexa::demo
