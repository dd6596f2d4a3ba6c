// The usbdevfs node of the bulk personality: the ioctls libusb sends (claim,
// detach, submit, reap, discard, ...) served by the simulated firmware. Bulk
// OUT URBs become the firmware's pipe writes, bulk IN URBs its replies; each
// endpoint is served in order on a worker thread of its own, as a host
// controller would, so the testbed's ioctl thread never waits for the device.
#pragma once

#include <umockdev.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "gobject_ref.h"
#include "platform/sim/sim_usb_device.h"

namespace vexa::bed {

class UsbdevfsEmulation {
 public:
  // `epoch` is the firmware's pipe epoch while this node exists; `afterWrite`
  // runs on the OUT worker after every bulk write the firmware took, so the
  // owner can follow a personality change the write caused.
  UsbdevfsEmulation(std::shared_ptr<sim::SimUsbDevice> firmware, uint64_t epoch, std::vector<uint8_t> descriptors,
                    std::function<void()> afterWrite);
  ~UsbdevfsEmulation();
  UsbdevfsEmulation(const UsbdevfsEmulation&) = delete;
  UsbdevfsEmulation& operator=(const UsbdevfsEmulation&) = delete;

  UMockdevIoctlBase* Handler() const { return handler_.get(); }
  // The device left the bus: URBs in flight end with -ESHUTDOWN and can still
  // be reaped; every other request fails with ENODEV.
  void Disconnect();
  // Interfaces some client holds claimed now.
  std::set<uint32_t> ClaimedInterfaces() const;

 private:
  enum class UrbState { Queued, Running, Done };
  struct Urb {
    UMockdevIoctlClient* client = nullptr;  // identity only; the client outlives its URBs
    GObjectRef<UMockdevIoctlData> urbData;
    GObjectRef<UMockdevIoctlData> bufferData;  // null for a zero-length transfer
    uint8_t type = 0;
    uint8_t endpoint = 0;
    std::vector<uint8_t> bytes;  // OUT: what the host sent; IN and control: the answer
    UrbState state = UrbState::Queued;
    bool discarded = false;
    int status = 0;
    int actualLength = 0;
  };
  struct ParkedReap {
    GObjectRef<UMockdevIoctlClient> client;
    GObjectRef<UMockdevIoctlData> pointer;
    std::chrono::steady_clock::time_point since;
  };
  using UrbList = std::list<Urb>;

  static gboolean OnIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
  static void OnClientVanished(UMockdevIoctlBase* base, UMockdevIoctlClient* client, gpointer self);
  // Both take the lock.
  void HandleIoctl(UMockdevIoctlClient* client);
  void ForgetClient(UMockdevIoctlClient* client);
  // The caller holds mutex_.
  void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  void AnswerControl(Urb& urb);
  void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool wait);
  void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
  UrbList::iterator FindDone(UMockdevIoctlClient* client);
  // Hands the URB to the client through the reap's pointer and completes the reap.
  void DeliverReap(UMockdevIoctlClient* client, UMockdevIoctlData* pointer, UrbList::iterator urb);
  void Finish(Urb& urb, int status, int actualLength);

  void ServeEndpoint(bool out);
  void ReapParked();

  const std::shared_ptr<sim::SimUsbDevice> firmware_;
  const uint64_t epoch_;
  const std::vector<uint8_t> descriptors_;
  const std::function<void()> afterWrite_;
  GObjectRef<UMockdevIoctlBase> handler_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool disconnected_ = false;
  UrbList urbs_;
  std::vector<ParkedReap> parked_;
  std::set<std::pair<UMockdevIoctlClient*, uint32_t>> claimed_;
  std::thread outWorker_;
  std::thread inWorker_;
  std::thread reaper_;
};

}  // namespace vexa::bed
