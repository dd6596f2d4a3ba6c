#pragma once

#include <cstdint>
#include <string>

#include "engine/screen_stream.h"
#include "platform/console.h"

namespace vexa::linux_app {

inline constexpr char kUdevRulePath[] = "/etc/udev/rules.d/70-vexadisplay.rules";

enum ExitCode : int {
  kExitStopped = 0,
  kExitUsage = 1,
  kExitNoDevice = 2,
  kExitNoPermission = 3,
  kExitNoScreen = 4,
  kExitDeviceFailed = 5,
};

// What a look for the device found, the usable personality first.
struct DeviceScan {
  enum class Found {
    Nothing,
    Bulk,            // the mini-monitor, ready to stream to
    Disk,            // the mass-storage disk, ready to be switched
    BulkNoAccess,    // the mini-monitor's node does not open for this user
    DiskNoAccess,    // the disk's node does not open for this user
    DiskRefused,     // the kernel would not pass the vendor command on
  };
  Found found = Found::Nothing;
  std::string where;  // the node it was found at
};

// The device and the stream as the recovery sees them; the real one works
// on libusb, SG_IO and the X screen.
class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  virtual DeviceScan Scan() = 0;
  // Sends the switch command to the disk the last scan found; false when the
  // system refused to pass it on.
  virtual bool SwitchDisk() = 0;
  virtual StreamStart StartStream() = 0;
  // The device's screen size once streaming, for the status line.
  virtual std::string StreamDescription() = 0;
  virtual bool StreamLost() = 0;
  virtual void StopStream() = 0;
  // Device command 0x50: back to mass storage; false when it was not written.
  virtual bool BackToDisk() = 0;
  // False once the screen can't be read any more (the X server went away).
  virtual bool ScreenAlive() = 0;
};

enum class Wake { Timeout, Stop, Changed, Lost };

// Sleeps that end early for a signal, a hot-plug event or a lost stream.
class Waiter {
 public:
  virtual ~Waiter() = default;
  virtual Wake Wait(uint32_t milliseconds) = 0;
};

struct RecoveryRules {
  bool waitAtStart = false;        // no device at start: wait instead of failing
  uint32_t rescanMs = 500;         // the period of the look for the device
  int switchWaits = 41;            // looks for the mini-monitor after a switch, as on Windows
  int accessGraceScans = 10;       // a replugged node may open only once udev has applied the rule
  int startAttempts = 3;           // failed starts on a present device before giving up
};

// The Linux program's life: find the device in either personality, switch
// it to the mini-monitor, stream, and when it goes (unplugged, asleep, reset)
// wait for it and stream again. Ends with a signal (the device sent back to
// mass storage, exit 0) or with one clear line and an exit code for what
// waiting can't mend.
class Recovery {
 public:
  Recovery(DeviceLink& link, Waiter& waiter, Console& status, Console& errors, const RecoveryRules& rules)
      : link_(link), waiter_(waiter), status_(status), errors_(errors), rules_(rules) {}

  int Run();

 private:
  enum class Step { Search, Switch, WaitForBulk, Start, Stream, Exit };

  Step Search();
  Step Switch();
  Step WaitForBulk();
  Step Start();
  Step Stream();
  // A wait of one rescan period; Exit when it ended for a signal.
  bool Pause();
  Step Fail(int code, const std::string& line);
  // A present device that does not open for this user; first: the first
  // look of the run, when no rule is on its way.
  Step NoAccess(bool first);
  // The device went, or never came: wait for it (and say so once).
  Step AwaitDevice();

  DeviceLink& link_;
  Waiter& waiter_;
  Console& status_;
  Console& errors_;
  RecoveryRules rules_;
  DeviceScan scan_;
  bool waiting_ = false;      // a missing device is waited for: asked for, or after the first start
  bool scannedOnce_ = false;
  bool saidWaiting_ = false;
  int deniedScans_ = 0;
  int switchWaits_ = 0;
  int failedStarts_ = 0;
  int exitCode_ = kExitStopped;
};

}  // namespace vexa::linux_app
