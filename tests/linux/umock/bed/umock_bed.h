// The device under umockdev: a testbed whose sysfs and /dev show the photo
// frame in one of its two USB personalities, driven by the simulated
// firmware. In mass storage it is a removable SCSI disk (under a USB device
// 1de1:1101) whose node answers SG_IO; after the switch command the disk
// goes and, a little later, the bulk device 1de1:5501 arrives with its
// usbdevfs node; device command 0x50 on the bulk pipe brings the disk back.
// Every arrival and departure sends its uevent, so hot-plug listeners see it.
//
// The process that builds a bed must run under umockdev's preload library
// (umockdev-wrapper); programs it starts inherit the testbed through the
// environment.
#pragma once

#include <umockdev.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "delayed_actions.h"
#include "gobject_ref.h"
#include "platform/sim/sim_usb_device.h"
#include "sg_io_emulation.h"
#include "usbdevfs_emulation.h"

namespace vexa::bed {

struct BedOptions {
  // Its startInMiniMonitor chooses the personality the device is plugged in with.
  sim::SimUsbDeviceConfig firmware{.startInMiniMonitor = false};
  // How long the bus is empty after the switch command, and after 0x50.
  std::chrono::milliseconds bulkArrival{400};
  std::chrono::milliseconds diskArrival{400};
};

enum class BedShows { Nothing, Disk, BulkDevice };

inline constexpr const char* kDiskNode = "/dev/sdb";
inline constexpr const char* kDiskName = "sdb";

class UmockBed {
 public:
  explicit UmockBed(BedOptions options = {});
  ~UmockBed();
  UmockBed(const UmockBed&) = delete;
  UmockBed& operator=(const UmockBed&) = delete;

  // The firmware of the device plugged in now (a replug brings a new one).
  std::shared_ptr<sim::SimUsbDevice> Firmware() const;
  BedShows Shows() const;
  // "/dev/bus/usb/001/NNN" while the bulk device is on the bus, else empty.
  std::string BulkNode() const;
  std::string RootDir() const;

  // Pulls the cable: whatever is shown leaves the bus.
  void Unplug();
  // Plugs a device in again, in the given personality, with fresh firmware.
  void Replug(bool miniMonitor);
  // Present and later nodes can't be opened by a process without the right
  // to override file permissions (mode 000).
  void DenyAccess();
  // The device stops answering: the firmware takes no writes and sends no
  // replies, and the disk lets every command run into its time limit.
  void Silence();

  std::set<uint32_t> ClaimedInterfaces() const;
  uint32_t IdentityQueries() const;
  uint32_t SwitchCommands() const;

 private:
  // The caller holds mutex_ for all of these.
  std::string AddUsbDevice(bool miniMonitor, int device);
  void ShowBulkDevice();
  void ShowDisk();
  void Hide();
  void ApplyAccess(const std::string& node);
  void ApplySilence();
  // Posts a change that only happens while no other plug change came first.
  void PostIfUnchanged(std::chrono::milliseconds delay, void (UmockBed::*change)());
  // Shows the personality the firmware moved to (0x50 on the bulk pipe, the
  // switch command on the disk): the old one leaves the bus at once, the new
  // one arrives after its delay. Takes the lock.
  void FollowFirmware();

  const BedOptions options_;
  mutable std::mutex mutex_;
  // Retired emulations stay until the end: a client may still hold its node.
  std::vector<std::unique_ptr<UsbdevfsEmulation>> usbNodes_;
  std::vector<std::unique_ptr<SgIoEmulation>> diskNodes_;
  GObjectRef<UMockdevTestbed> testbed_;
  std::string hubPath_;
  std::shared_ptr<sim::SimUsbDevice> firmware_;
  BedShows shows_ = BedShows::Nothing;
  std::vector<std::string> shownPaths_;  // parents first
  std::string bulkNode_;
  uint32_t nextDeviceNumber_ = 2;
  uint64_t generation_ = 0;
  bool denyAccess_ = false;
  bool silent_ = false;
  std::unique_ptr<DelayedActions> actions_;
};

}  // namespace vexa::bed
