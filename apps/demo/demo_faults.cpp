/*
 * Runs one simulated device fault at a time while the program streams. Tick counts down to a
 * random moment, and then Inject picks one of the five faults and arms it on the device or on the
 * simulated PC's USB. After that, Tick watches the running program until it can call Recover.
 * Recover exits the program, appends whatever the exit left open to leaks_, plugs the device in
 * again as mass storage, restarts the program and checks that a new frame reaches the device. The
 * two bad-reply faults finish inside Inject, because RestartAgainstBadReply ends in Recover. Every
 * random choice comes from the one mt19937 seeded in the constructor.
 */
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

FaultInjector::FaultInjector(sim::SimPc& pc, ProgramSession& session, uint32_t seed)
    : pc_(pc), session_(session), random_(seed) {
  // random_() % 4 gives 0 to 3, so the first fault comes after 30 to 120 ticks, that is one to
  // four whole seconds.
  ticksToNext_ = kTicksPerSecond * (1 + static_cast<int>(random_() % 4));
}

void FaultInjector::Tick() {
  if (pending_) {
    ++ticksSinceFault_;
    // The program ended by itself (the device went), or the engine told the
    // dialog the device stopped taking frames, or nothing arrives any more.
    sim::SimProgramProcess& process = session_.Process();
    // lossesAtFault_ is the count taken at Inject, so only a loss report that arrived after this
    // fault ends the wait.
    if (process.Finished() || process.StreamLossReports() > lossesAtFault_ || ticksSinceFault_ >= kRecoverAfterTicks) {
      Recover();
    }
    return;
  }
  // Decrementing before the test means a count of 30 injects on the 30th call.
  if (--ticksToNext_ <= 0) Inject();
}

void FaultInjector::Inject() {
  ++injected_;
  pending_ = true;
  ticksSinceFault_ = 0;
  // This snapshot is what Tick compares against to see a new stream loss.
  lossesAtFault_ = session_.Process().StreamLossReports();
  const std::shared_ptr<sim::SimUsbDevice>& device = session_.Device();
  // The index is random_() modulo the five entries of kFaults.
  switch (kFaults[random_() % kFaults.size()]) {
    case Fault::UnplugMidFrame:
      // The count passed is 1 to 9.
      device->UnplugAfterWrites(1 + random_() % 9);
      break;
    case Fault::StalledPipe:
      device->StopReading(true);
      break;
    case Fault::ShortWrite:
      // The limit passed is 1 to 60000; Recover calls LimitWrites(0) afterwards.
      pc_.usb.LimitWrites(1 + random_() % 60000);
      break;
    case Fault::GarbledReply:
      RestartAgainstBadReply(sim::ReplyFault::Garbled);
      break;
    case Fault::ShortReply:
      RestartAgainstBadReply(sim::ReplyFault::Short);
      break;
  }
}

void FaultInjector::RestartAgainstBadReply(sim::ReplyFault fault) {
  session_.Exit();
  // This collects what was left open by the exit that ends the healthy run, before the device is
  // reconfigured.
  leaks_ += session_.Process().LeftOpen();
  session_.Device()->SetReplyFault(fault);
  // Without the settings file, the next start has to ask the device, which now gives the faulty
  // reply.
  session_.WriteSettings(false);
  session_.Start();
  // The start is over when the dialog shows; the tray icon then tells whether streaming started.
  if (!session_.WaitUntilShown() || session_.Process().TrayShowsStreaming()) leaks_ += " (a bad reply was accepted)";
  // The settings go back before Recover starts again; Recover also plugs in a fresh device, so the
  // reply fault set here does not carry over.
  session_.WriteSettings(true);
  Recover();
}

void FaultInjector::Recover() {
  pending_ = false;
  session_.Exit();
  const std::string leaks = session_.Process().LeftOpen();
  leaks_ += leaks;
  // This resets any write limit that ShortWrite set.
  pc_.usb.LimitWrites(0);
  session_.Plug(DeviceStart::MassStorage);
  session_.Start();
  // The baseline is read from the newly plugged device after Start, so only frames of the new run
  // count.
  const uint32_t shownBefore = session_.Device()->FramesShown();
  bool streams = session_.WaitUntilShown();
  // The wait is at most 200 polls of 10 ms, about two seconds, for the shown-frame count to move.
  for (int wait = 0; streams && wait < 200 && session_.Device()->FramesShown() == shownBefore; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  streams = streams && session_.Device()->FramesShown() > shownBefore;
  // A fault counts as survived only when this exit left nothing open and the new run showed a
  // frame.
  if (leaks.empty() && streams) ++survived_;
  if (!streams) leaks_ += " (streaming did not start again)";
  ticksToNext_ = kTicksPerSecond * (1 + static_cast<int>(random_() % 4));
}

std::string FaultInjector::SummaryLine() const {
  // The notes appended in this file start with a space; substr(1) drops the first character of the
  // collected text.
  return "faults: " + std::to_string(injected_) + " injected, " + std::to_string(survived_) +
         " survived; leaks: " + (leaks_.empty() ? std::string("none") : leaks_.substr(1));
}

}  // namespace vexa::demo
