/*
 * Tests Recovery, the loop that finds the device, switches a disk into the mini-monitor
 * personality, streams to it, waits through unplugs and sends it back to mass storage on the way
 * out. FakeLink plays the device and records each step, FakeWaiter replays scripted events at
 * given wait counts in virtual time, and two Lines consoles collect status and error text. Each
 * test sets the starting mode and script, runs, and checks the exit code, the steps, the text and
 * sometimes the number of waits against RecoveryRules.
 */
#include "recovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vexa::linux_app {
namespace {

// Keeps everything written so the tests can compare the exact text.
class Lines final : public Console {
 public:
  void Write(std::string_view text) override { text_ += text; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The device as the program would meet it: in one personality or none,
// switching on the vendor command, answering or not; every step the
// program takes is written down.
class FakeLink final : public DeviceLink {
 public:
  enum class Mode { Absent, Disk, Switching, Bulk };

  // Each scan counts down a pending switch and ends it in switchEndsIn at zero: with switchScans 2
  // the first scan after the switch still sees Switching and reports nothing, the second finds the
  // bulk device.
  DeviceScan Scan() override {
    ++scans;
    if (mode == Mode::Switching && --switchScansLeft <= 0) mode = switchEndsIn;
    switch (mode) {
      case Mode::Bulk:
        return {bulkDenied ? DeviceScan::Found::BulkNoAccess : DeviceScan::Found::Bulk, "/dev/bus/usb/001/007"};
      case Mode::Disk:
        // A refused disk is reported ahead of a denied one.
        if (diskRefused) return {DeviceScan::Found::DiskRefused, "/dev/sdc"};
        return {diskDenied ? DeviceScan::Found::DiskNoAccess : DeviceScan::Found::Disk, "/dev/sdc"};
      default:
        // Absent and Switching both report an empty scan.
        return {};
    }
  }
  // A refused disk fails the switch; a negative switchScans accepts the command but leaves the
  // mode at Disk.
  bool SwitchDisk() override {
    steps.push_back("switch");
    if (diskRefused) return false;
    if (switchScans >= 0) {
      mode = Mode::Switching;
      switchScansLeft = switchScans;
    }
    return true;
  }
  // A start needs bulk mode and an answering device; only a successful start marks the stream as
  // running.
  StreamStart StartStream() override {
    steps.push_back("start");
    if (mode != Mode::Bulk) return StreamStart::NoPipes;
    if (!answers) return StreamStart::NoAnswer;
    streaming = true;
    return StreamStart::Started;
  }
  std::string StreamDescription() override { return "the 800x480 mini-monitor"; }
  // Reports a loss whenever the mode leaves Bulk under a running stream, even when the wake that
  // changed it was not Lost.
  bool StreamLost() override { return streaming && mode != Mode::Bulk; }
  // Records stop only for a running stream, so a second stop adds nothing.
  void StopStream() override {
    if (streaming) steps.push_back("stop");
    streaming = false;
  }
  // Only bulk mode can go back to the disk.
  bool BackToDisk() override {
    steps.push_back("back");
    if (mode != Mode::Bulk) return false;
    mode = Mode::Disk;
    return true;
  }
  bool ScreenAlive() override { return screenAlive; }

  Mode mode = Mode::Absent;
  Mode switchEndsIn = Mode::Bulk;
  int switchScans = 2;  // looks until the mini-monitor is there; < 0: the disk ignores the switch
  int switchScansLeft = 0;
  bool bulkDenied = false;
  bool diskDenied = false;
  bool diskRefused = false;
  bool answers = true;
  bool screenAlive = true;
  bool streaming = false;
  int scans = 0;
  std::vector<std::string> steps;
};

// Waits in virtual time: nothing sleeps. Events happen at given waits; a
// run that does not end by itself is stopped and marked as running away.
class FakeWaiter final : public Waiter {
 public:
  // Each call is one wait; up to kRunaway calls consult the script by their count, and beyond that
  // Stop ends the run and marks it as running away. A scripted event may change the link before
  // returning its Wake.
  Wake Wait(uint32_t /*milliseconds*/) override {
    ++waits;
    if (waits > kRunaway) {
      ranAway = true;
      return Wake::Stop;
    }
    const auto event = script.find(waits);
    return event == script.end() ? Wake::Timeout : event->second();
  }

  static constexpr int kRunaway = 1000;
  std::map<int, std::function<Wake()>> script;
  int waits = 0;
  bool ranAway = false;
};

class RecoveryTest : public testing::Test {
 protected:
  // Builds a fresh Recovery from the fixture's parts on every call, so a test can reset them and
  // run again; a run that ran away fails the test.
  int Run() {
    Recovery recovery(link, waiter, status, errors, rules);
    const int code = recovery.Run();
    EXPECT_FALSE(waiter.ranAway) << "the run did not end by itself";
    return code;
  }
  // At wait n: the device leaves, comes back as `mode`, or a signal comes.
  void At(int wait, std::function<Wake()> event) { waiter.script[wait] = std::move(event); }
  // Unplug sets Absent and wakes with Lost, Plug sets a mode and wakes with Changed, and Signal
  // wakes with Stop without touching the link.
  std::function<Wake()> Unplug() {
    return [this] {
      link.mode = FakeLink::Mode::Absent;
      return Wake::Lost;
    };
  }
  std::function<Wake()> Plug(FakeLink::Mode mode) {
    return [this, mode] {
      link.mode = mode;
      return Wake::Changed;
    };
  }
  static std::function<Wake()> Signal() {
    return [] { return Wake::Stop; };
  }

  FakeLink link;
  FakeWaiter waiter;
  Lines status;
  Lines errors;
  RecoveryRules rules;
};

using Steps = std::vector<std::string>;

// The disk is switched and streamed to; the signal at wait 6 sends it back before the stream
// stops, leaving the link in disk mode.
TEST_F(RecoveryTest, ADiskIsSwitchedStreamedToAndSentBackOnTheSignal) {
  link.mode = FakeLink::Mode::Disk;
  At(6, Signal());
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(link.steps, (Steps{"switch", "start", "back", "stop"}));
  EXPECT_EQ(link.mode, FakeLink::Mode::Disk);
  EXPECT_EQ(status.Text(),
            "switching /dev/sdc to mini-monitor mode\n"
            "streaming to the 800x480 mini-monitor\n"
            "sent the device back to mass storage\n");
  EXPECT_EQ(errors.Text(), "");
}

// Each case resets the fakes. The unplug at wait 3 stops the stream, and the return at wait 8
// restarts it, through a switch when the device comes back as a disk; the unplug has its own
// status line instead of the start-time one.
TEST_F(RecoveryTest, StreamingResumesAfterAnUnplugInEitherPersonality) {
  struct Case {
    const char* name;
    FakeLink::Mode returnsAs;
    Steps steps;
  };
  const std::vector<Case> cases = {
      {"back as the mini-monitor (woke from sleep)", FakeLink::Mode::Bulk, {"start", "stop", "start", "back", "stop"}},
      {"back as the disk (power cut)", FakeLink::Mode::Disk, {"start", "stop", "switch", "start", "back", "stop"}},
  };
  for (const Case& c : cases) {
    link = FakeLink{};
    waiter = FakeWaiter{};
    status = Lines{};
    link.mode = FakeLink::Mode::Bulk;
    At(3, Unplug());
    At(8, Plug(c.returnsAs));
    At(20, Signal());
    EXPECT_EQ(Run(), kExitStopped) << c.name;
    EXPECT_EQ(link.steps, c.steps) << c.name;
    EXPECT_NE(status.Text().find("the device is gone; waiting for it\n"), std::string::npos) << c.name;
    EXPECT_EQ(status.Text().find("waiting for the device\n"), std::string::npos) << c.name << ": said twice";
    EXPECT_EQ(errors.Text(), "") << c.name;
  }
}

TEST_F(RecoveryTest, ALossSeenOnlyByTheLinkIsALossToo) {
  // The hot-plug wake may come before the lost stream's: the link is asked each time.
  link.mode = FakeLink::Mode::Bulk;
  // The mode changes under a Changed wake, not Lost, so only StreamLost tells the loop that the
  // stream is gone.
  At(2, [this] {
    link.mode = FakeLink::Mode::Absent;
    return Wake::Changed;
  });
  At(4, Plug(FakeLink::Mode::Bulk));
  At(10, Signal());
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(link.steps, (Steps{"start", "stop", "start", "back", "stop"}));
}

// Without waitAtStart an empty first scan ends the run with no wait at all; with it, status begins
// with the waiting line and the disk plugged at wait 4 is switched and streamed to.
TEST_F(RecoveryTest, NoDeviceAtStartIsAnErrorUnlessWaitingWasAskedFor) {
  EXPECT_EQ(Run(), kExitNoDevice);
  EXPECT_EQ(errors.Text(),
            "vexadisplay: no device found: neither the mini-monitor (USB 1de1:5501) nor a disk answering 1de1:1101\n");
  EXPECT_EQ(waiter.waits, 0);

  link = FakeLink{};
  waiter = FakeWaiter{};
  errors = Lines{};
  rules.waitAtStart = true;
  At(4, Plug(FakeLink::Mode::Disk));
  At(12, Signal());
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(link.steps, (Steps{"switch", "start", "back", "stop"}));
  EXPECT_EQ(status.Text().rfind("waiting for the device\n", 0), 0u);
  EXPECT_EQ(errors.Text(), "");
}

// A denied node found at the start ends the run before any step or wait, and the message names
// that node.
TEST_F(RecoveryTest, NoPermissionNamesTheNodeAndTheRule) {
  struct Case {
    const char* name;
    FakeLink::Mode mode;
    bool bulkDenied;
    bool diskDenied;
    const char* node;
  };
  const std::vector<Case> cases = {
      {"mini-monitor", FakeLink::Mode::Bulk, true, false, "/dev/bus/usb/001/007"},
      {"disk", FakeLink::Mode::Disk, false, true, "/dev/sdc"},
  };
  for (const Case& c : cases) {
    link = FakeLink{};
    waiter = FakeWaiter{};
    errors = Lines{};
    link.mode = c.mode;
    link.bulkDenied = c.bulkDenied;
    link.diskDenied = c.diskDenied;
    EXPECT_EQ(Run(), kExitNoPermission) << c.name;
    EXPECT_EQ(errors.Text(), std::string("vexadisplay: no permission to open ") + c.node +
                                 "; install the udev rule /etc/udev/rules.d/70-vexadisplay.rules (see README) and plug "
                                 "the device in again\n")
        << c.name;
    EXPECT_EQ(waiter.waits, 0) << c.name << ": the first look does not wait for a rule";
    EXPECT_TRUE(link.steps.empty()) << c.name;
  }
}

// The replugged node is denied at first; the run keeps looking, and once access appears at wait 7
// streaming restarts with no error.
TEST_F(RecoveryTest, AReplugGivesUdevTimeToApplyTheRule) {
  link.mode = FakeLink::Mode::Bulk;
  At(2, Unplug());
  At(4, [this] {
    link.mode = FakeLink::Mode::Bulk;
    link.bulkDenied = true;
    return Wake::Changed;
  });
  At(7, [this] {
    link.bulkDenied = false;
    return Wake::Timeout;
  });
  At(12, Signal());
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(link.steps, (Steps{"start", "stop", "start", "back", "stop"}));
  EXPECT_EQ(errors.Text(), "");
}

// When access never comes, the run gives up exactly accessGraceScans waits after the denied replug
// at wait 4.
TEST_F(RecoveryTest, APermissionThatNeverComesEndsTheWait) {
  link.mode = FakeLink::Mode::Bulk;
  At(2, Unplug());
  At(4, [this] {
    link.mode = FakeLink::Mode::Bulk;
    link.bulkDenied = true;
    return Wake::Changed;
  });
  EXPECT_EQ(Run(), kExitNoPermission);
  EXPECT_EQ(waiter.waits, 4 + rules.accessGraceScans);
  EXPECT_NE(errors.Text().find("no permission to open /dev/bus/usb/001/007"), std::string::npos);
}

TEST_F(RecoveryTest, ARefusedVendorCommandSaysWhatItNeeds) {
  link.mode = FakeLink::Mode::Disk;
  link.diskRefused = true;
  EXPECT_EQ(Run(), kExitNoPermission);
  EXPECT_EQ(errors.Text(),
            "vexadisplay: the kernel refused the vendor SCSI command on /dev/sdc for this user; it needs "
            "CAP_SYS_RAWIO (sudo setcap cap_sys_rawio+ep on the program, see README)\n");
}

// A device that never answers is tried startAttempts times, then the run exits naming its node.
TEST_F(RecoveryTest, ADeviceThatNeverAnswersEndsAfterAFewStarts) {
  link.mode = FakeLink::Mode::Bulk;
  link.answers = false;
  EXPECT_EQ(Run(), kExitDeviceFailed);
  EXPECT_EQ(link.steps, Steps(rules.startAttempts, "start"));
  EXPECT_EQ(errors.Text(), "vexadisplay: the mini-monitor at /dev/bus/usb/001/007 does not answer\n");
}

// After one switch the run waits exactly switchWaits times before failing.
TEST_F(RecoveryTest, ADiskThatIgnoresTheSwitchEndsAfterTheWaitsOfWindows) {
  link.mode = FakeLink::Mode::Disk;
  link.switchScans = -1;
  EXPECT_EQ(Run(), kExitDeviceFailed);
  EXPECT_EQ(link.steps, Steps{"switch"});
  EXPECT_EQ(waiter.waits, rules.switchWaits);
  EXPECT_EQ(errors.Text(),
            "vexadisplay: the device at /dev/sdc did not come back as the mini-monitor after the switch\n");
}

// The device disappears after one scan of the switch; with waitAtStart set, the run keeps waiting
// until the bulk device appears at wait 60.
TEST_F(RecoveryTest, ADeviceUnpluggedWhileSwitchingIsWaitedFor) {
  link.mode = FakeLink::Mode::Disk;
  link.switchScans = 1;
  link.switchEndsIn = FakeLink::Mode::Absent;
  rules.waitAtStart = true;
  At(60, Plug(FakeLink::Mode::Bulk));
  At(70, Signal());
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(link.steps, (Steps{"switch", "start", "back", "stop"}));
  EXPECT_EQ(errors.Text(), "");
}

// switchScans 10 keeps the device switching past wait 3, so the signal there ends the run with
// only the switch recorded.
TEST_F(RecoveryTest, ASignalWhileNotStreamingSendsNothing) {
  link.mode = FakeLink::Mode::Disk;
  link.switchScans = 10;
  At(3, Signal());
  EXPECT_EQ(Run(), kExitStopped);
  EXPECT_EQ(link.steps, Steps{"switch"});
}

// A dead screen seen after the event at wait 3 ends the run with its own exit code, after sending
// the device back and stopping the stream.
TEST_F(RecoveryTest, TheXServerGoingAwayEndsTheProgramWithTheDeviceSentBack) {
  link.mode = FakeLink::Mode::Bulk;
  At(3, [this] {
    link.screenAlive = false;
    return Wake::Timeout;
  });
  EXPECT_EQ(Run(), kExitNoScreen);
  EXPECT_EQ(link.steps, (Steps{"start", "back", "stop"}));
  EXPECT_EQ(errors.Text(), "vexadisplay: the X server went away\n");
}

}  // namespace
}  // namespace vexa::linux_app
