// The disk node of the mass-storage personality: SG_IO requests served as the
// device's firmware answers them: the vendor identity query (CC) with its
// identity text, the switch command (FF 02) handed to the firmware, anything
// else rejected with ILLEGAL REQUEST sense.
#pragma once

#include <umockdev.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "gobject_ref.h"
#include "platform/sim/sim_usb_device.h"

namespace vexa::bed {

class SgIoEmulation {
 public:
  // `switched` runs on the testbed's ioctl thread after the firmware took the
  // switch command; it must not block.
  SgIoEmulation(std::shared_ptr<sim::SimUsbDevice> firmware, std::function<void()> switched);
  ~SgIoEmulation();
  SgIoEmulation(const SgIoEmulation&) = delete;
  SgIoEmulation& operator=(const SgIoEmulation&) = delete;

  UMockdevIoctlBase* Handler() const { return handler_.get(); }
  // The disk stops answering: each request ends at its own time limit with a
  // host time-out, as the SCSI layer reports a command the device dropped.
  void Silence() { silent_ = true; }
  // The disk left the bus: a handle still open to it gets ENODEV, as from
  // the kernel once the disk is gone.
  void Disconnect() { gone_ = true; }
  uint32_t IdentityQueries() const { return identityQueries_; }
  uint32_t SwitchCommands() const { return switchCommands_; }

 private:
  static gboolean OnIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
  void HandleIoctl(UMockdevIoctlClient* client);
  void Execute(UMockdevIoctlClient* client, UMockdevIoctlData* header);

  const std::shared_ptr<sim::SimUsbDevice> firmware_;
  const std::function<void()> switched_;
  GObjectRef<UMockdevIoctlBase> handler_;
  std::atomic<bool> silent_{false};
  std::atomic<bool> gone_{false};
  std::atomic<uint32_t> identityQueries_{0};
  std::atomic<uint32_t> switchCommands_{0};
};

}  // namespace vexa::bed
