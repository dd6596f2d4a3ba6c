/*
 * Drives the program through a loop of steps: Search, Switch, WaitForBulk, Start and Stream. Each
 * step's method does one piece of work with the DeviceLink and returns the next step, until one
 * returns Exit. Pauses go through the Waiter: a signal turns any pause into Exit, while hot-plug
 * and lost-stream wakes only cut it short. Retry counters live in the object across steps:
 * deniedScans_ and failedStarts_ reset when a stream starts, switchWaits_ on each switch. Fail is
 * the only place that writes to errors and sets a non-zero exit code.
 */
#include "recovery.h"

namespace vexa::linux_app {
namespace {

// Used both when a scan reports DiskRefused and when SwitchDisk fails, so both give the same
// advice.
std::string RefusedLine(const std::string& where) {
  return "the kernel refused the vendor SCSI command on " + where +
         " for this user; it needs CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep on the program, see README)";
}

}  // namespace

int Recovery::Run() {
  // --wait decides only the start; Start sets waiting_ once a stream has run.
  waiting_ = rules_.waitAtStart;
  Step step = Step::Search;
  while (step != Step::Exit) {
    switch (step) {
      case Step::Search:
        step = Search();
        break;
      case Step::Switch:
        step = Switch();
        break;
      case Step::WaitForBulk:
        step = WaitForBulk();
        break;
      case Step::Start:
        step = Start();
        break;
      case Step::Stream:
        step = Stream();
        break;
      case Step::Exit:
        break;
    }
  }
  return exitCode_;
}

// Timeout, Changed and Lost all mean go on; only Stop ends the run.
bool Recovery::Pause() { return waiter_.Wait(rules_.rescanMs) != Wake::Stop; }

Recovery::Step Recovery::Fail(int code, const std::string& line) {
  errors_.Write("vexadisplay: " + line + "\n");
  exitCode_ = code;
  return Step::Exit;
}

Recovery::Step Recovery::Search() {
  scan_ = link_.Scan();
  // first is true only for the run's first Search.
  const bool first = !scannedOnce_;
  scannedOnce_ = true;
  switch (scan_.found) {
    case DeviceScan::Found::Bulk:
      return Step::Start;
    case DeviceScan::Found::Disk:
      return Step::Switch;
    case DeviceScan::Found::BulkNoAccess:
    case DeviceScan::Found::DiskNoAccess:
      return NoAccess(first);
    case DeviceScan::Found::DiskRefused:
      return Fail(kExitNoPermission, RefusedLine(scan_.where));
    case DeviceScan::Found::Nothing:
      break;
  }
  return AwaitDevice();
}

Recovery::Step Recovery::NoAccess(bool first) {
  // On the first look of a run without --wait, a closed node fails at once, and the counter is not
  // even bumped. Otherwise up to accessGraceScans pauses are allowed, e.g. while udev applies the
  // rule after a replug. With the default 10, the 11th denied scan fails. The count spans searches
  // and resets only when a stream starts.
  if ((waiting_ || !first) && ++deniedScans_ <= rules_.accessGraceScans) return Pause() ? Step::Search : Step::Exit;
  return Fail(kExitNoPermission, std::string("no permission to open ") + scan_.where + "; install the udev rule " +
                                     kUdevRulePath + " (see README) and plug the device in again");
}

Recovery::Step Recovery::AwaitDevice() {
  if (!waiting_) {
    return Fail(kExitNoDevice,
                "no device found: neither the mini-monitor (USB 1de1:5501) nor a disk answering 1de1:1101");
  }
  // The line is printed once per absence; Start clears saidWaiting_ again.
  if (!saidWaiting_) status_.Write("waiting for the device\n");
  saidWaiting_ = true;
  return Pause() ? Step::Search : Step::Exit;
}

Recovery::Step Recovery::Switch() {
  status_.Write("switching " + scan_.where + " to mini-monitor mode\n");
  if (!link_.SwitchDisk()) return Fail(kExitNoPermission, RefusedLine(scan_.where));
  // Each switch gets the full budget of looks.
  switchWaits_ = 0;
  return Step::WaitForBulk;
}

Recovery::Step Recovery::WaitForBulk() {
  // Saved because each rescan overwrites scan_.where, and the messages must name the disk that was
  // switched.
  const std::string disk = scan_.where;
  if (!Pause()) return Step::Exit;
  scan_ = link_.Scan();
  if (scan_.found == DeviceScan::Found::Bulk) return Step::Start;
  // The mini-monitor that has just appeared may not be open to us yet.
  if (scan_.found == DeviceScan::Found::BulkNoAccess) return NoAccess(false);
  // The 41st call gives 41 < 41, false, so with the defaults the look lasts 41 pauses of 500 ms.
  // Meanwhile a disk still showing just keeps the wait going. Once the budget is spent, Nothing
  // turns into waiting; any other find is a failure.
  if (++switchWaits_ < rules_.switchWaits) {
    scan_.where = disk;
    return Step::WaitForBulk;
  }
  // Gone altogether: unplugged while it switched.
  if (scan_.found == DeviceScan::Found::Nothing) return AwaitDevice();
  return Fail(kExitDeviceFailed, "the device at " + disk + " did not come back as the mini-monitor after the switch");
}

Recovery::Step Recovery::Start() {
  const StreamStart started = link_.StartStream();
  switch (started) {
    case StreamStart::Started:
      failedStarts_ = 0;
      deniedScans_ = 0;
      // From now on a missing device is waited for, whatever --wait said.
      waiting_ = true;
      saidWaiting_ = false;
      status_.Write("streaming to " + link_.StreamDescription() + "\n");
      return Step::Stream;
    case StreamStart::NoCodec:
      return Fail(kExitDeviceFailed, "can't load librastrum.so from the program's folder");
    case StreamStart::NoThread:
      return Fail(kExitDeviceFailed, "can't start the capture thread");
    case StreamStart::NoPipes:
    case StreamStart::NoAnswer:
      break;
  }
  // NoPipes and NoAnswer retry from Search after a pause. With startAttempts 3, the 1st and 2nd
  // failures retry and the 3rd ends the run with exit 5.
  if (++failedStarts_ < rules_.startAttempts) return Pause() ? Step::Search : Step::Exit;
  return Fail(kExitDeviceFailed, started == StreamStart::NoPipes
                                     ? "the mini-monitor's pipes at " + scan_.where + " do not open"
                                     : "the mini-monitor at " + scan_.where + " does not answer");
}

Recovery::Step Recovery::Stream() {
  const Wake wake = waiter_.Wait(rules_.rescanMs);
  // Read after the wait, so an X server lost during the pause is seen in this round.
  const bool screenAlive = link_.ScreenAlive();
  if (wake == Wake::Stop || !screenAlive) {
    // The frame is left as the user found it: a disk again.
    const bool sent = link_.BackToDisk();
    link_.StopStream();
    // Even then the device was sent back first, but the exit code is 4, not 0.
    if (!screenAlive) return Fail(kExitNoScreen, "the X server went away");
    status_.Write(sent ? "sent the device back to mass storage\n" : "could not send the device back to mass storage\n");
    return Step::Exit;
  }
  // A Timeout or Changed wake with a healthy stream keeps streaming. A Lost wake and a StreamLost
  // poll are both taken as the device gone.
  if (wake != Wake::Lost && !link_.StreamLost()) return Step::Stream;
  link_.StopStream();
  status_.Write("the device is gone; waiting for it\n");
  saidWaiting_ = true;
  // Back to Search. waiting_ is true by now, so a missing device is waited for, and saidWaiting_
  // stops AwaitDevice from repeating the line.
  return Step::Search;
}

}  // namespace vexa::linux_app
