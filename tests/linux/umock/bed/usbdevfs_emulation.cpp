/*
 * Emulates a usbdevfs node for umockdev. Every ioctl a client process sends arrives through the
 * handle-ioctl signal. HandleIoctl answers simple requests at once and queues URBs in urbs_,
 * answering control URBs right away from the descriptor bytes. Two worker threads, one per bulk
 * endpoint, take the first queued URB of their endpoint and carry it through Running to Done with
 * the firmware's Write or Read. A reap that finds nothing finished is parked, and the reaper
 * thread later completes it with a finished URB, ENODEV after an unplug, or EAGAIN. All shared
 * state is guarded by mutex_, and changed_ wakes the three threads on every change.
 */
#include "usbdevfs_emulation.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/os_handle.h"
#include "usb_descriptors.h"

namespace vexa::bed {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// What a kernel reports for a device on an xHCI controller (scatter-gather,
// no mmap here): libusb then sends each bulk transfer as one URB, so the
// firmware sees the program's writes as they were made.
constexpr uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                   USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
// Returned as the GET_SPEED result itself rather than written to client memory.
constexpr int kUsbSpeedHigh = 3;  // enum usb_device_speed
// The emulated node is a plain file, always ready for poll(), so libusb asks
// for completions in a loop; an empty non-blocking reap is answered after this
// pause (or at once when an URB completes meanwhile) instead of spinning.
constexpr milliseconds kEmptyReapPause{2};
// A transfer the firmware holds is retried in slices this long, so a discard
// or an unplug ends it promptly.
constexpr milliseconds kFirmwareSlice{50};
// A control URB's buffer starts with the 8-byte setup packet; the answer is written after it.
constexpr size_t kSetupSize = 8;

// Reads the local copy of a resolved block as T; the block must have been resolved to at least
// sizeof(T) bytes.
template <class T>
T* Resolved(UMockdevIoctlData* data) {
  return reinterpret_cast<T*>(data->data);
}

// Each request path ends here once, except a parked reap, which the reaper or the destructor
// completes later.
void Complete(UMockdevIoctlClient* client, long result, int error) {
  umockdev_ioctl_client_complete(client, result, error);
}

// Resolves the ioctl's pointer argument to `size` bytes of the client's memory.
UMockdevIoctlData* ResolveArg(UMockdevIoctlData* arg, size_t size) {
  return umockdev_ioctl_data_resolve(arg, 0, size, nullptr);
}

// Maps a firmware error to the URB status libusb reads. kErrorSemTimeout never reaches this
// function, because the serving loop handles it before calling.
int StatusOf(uint32_t firmwareError) {
  switch (firmwareError) {
    case 0:
      return 0;
    case kErrorGenFailure:
      return -EPIPE;  // the endpoint stalled
    default:
      return -ESHUTDOWN;  // gone from the bus, or another personality now
  }
}

}  // namespace

// The signals are connected before the threads start; all three threads run until the destructor
// sets stopping_.
UsbdevfsEmulation::UsbdevfsEmulation(std::shared_ptr<sim::SimUsbDevice> firmware, uint64_t epoch,
                                     std::vector<uint8_t> descriptors, std::function<void()> afterWrite)
    : firmware_(std::move(firmware)),
      epoch_(epoch),
      descriptors_(std::move(descriptors)),
      afterWrite_(std::move(afterWrite)),
      handler_(umockdev_ioctl_base_new()) {
  g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(&UsbdevfsEmulation::OnIoctl), this);
  g_signal_connect(handler_.get(), "client-vanished", G_CALLBACK(&UsbdevfsEmulation::OnClientVanished), this);
  outWorker_ = std::thread([this] { ServeEndpoint(true); });
  inWorker_ = std::thread([this] { ServeEndpoint(false); });
  reaper_ = std::thread([this] { ReapParked(); });
}

// Setting stopping_ under the lock and joining means no thread touches urbs_ or the firmware
// afterwards. A worker inside a firmware call can hold the join up for one slice, up to 50 ms.
// Reaps still parked are completed with ENODEV so their clients are not left blocked.
UsbdevfsEmulation::~UsbdevfsEmulation() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  outWorker_.join();
  inWorker_.join();
  reaper_.join();
  g_signal_handlers_disconnect_by_data(handler_.get(), this);
  std::lock_guard<std::mutex> lock(mutex_);
  for (ParkedReap& parked : parked_) Complete(parked.client.get(), -1, ENODEV);
}

// Returning TRUE reports the request as handled, including unknown requests, which get ENOTTY.
gboolean UsbdevfsEmulation::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  static_cast<UsbdevfsEmulation*>(self)->HandleIoctl(client);
  return TRUE;
}

void UsbdevfsEmulation::OnClientVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  static_cast<UsbdevfsEmulation*>(self)->ForgetClient(client);
}

// Only Queued URBs end here. A Running URB ends when its worker's loop sees disconnected_, and
// Done URBs stay reapable.
void UsbdevfsEmulation::Disconnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    disconnected_ = true;
    for (Urb& urb : urbs_) {
      if (urb.state == UrbState::Queued) Finish(urb, -ESHUTDOWN, 0);
    }
  }
  changed_.notify_all();
}

// Only interface 0 can be claimed, so the result is either empty or {0}, however many clients hold
// it.
std::set<uint32_t> UsbdevfsEmulation::ClaimedInterfaces() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::set<uint32_t> interfaces;
  for (const auto& claim : claimed_) interfaces.insert(claim.second);
  return interfaces;
}

// A Running URB can't be erased because its worker holds an iterator to it. It is detached and
// flagged instead, and the worker erases it after its current slice. Queued and Done URBs, claims
// and parked reaps go at once, without completing anything, because no client waits for them.
void UsbdevfsEmulation::ForgetClient(UMockdevIoctlClient* client) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = urbs_.begin(); it != urbs_.end();) {
    if (it->client != client) {
      ++it;
    } else if (it->state == UrbState::Running) {
      it->discarded = true;  // its worker drops it when the firmware lets go
      it->client = nullptr;
      ++it;
    } else {
      it = urbs_.erase(it);
    }
  }
  std::erase_if(claimed_, [client](const auto& claim) { return claim.first == client; });
  std::erase_if(parked_, [client](const ParkedReap& parked) { return parked.client.get() == client; });
}

// The lock is held through the whole request, so Submit, Reap and Discard see urbs_ in the same
// state the workers see.
void UsbdevfsEmulation::HandleIoctl(UMockdevIoctlClient* client) {
  const gulong request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  std::lock_guard<std::mutex> lock(mutex_);
  const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
  // After an unplug only the URBs already finished can still be fetched.
  if (disconnected_ && !reap) {
    Complete(client, -1, ENODEV);
    return;
  }
  switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
      UMockdevIoctlData* caps = ResolveArg(arg, sizeof(uint32_t));
      *Resolved<uint32_t>(caps) = kCapabilities;
      Complete(client, 0, 0);
      return;
    }
    case USBDEVFS_GET_SPEED:
      Complete(client, kUsbSpeedHigh, 0);
      return;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
      // The descriptors have one interface, so any number other than 0 fails with ENOENT. Claims
      // form a set per client: claiming twice keeps one entry, and releasing an unclaimed
      // interface still succeeds.
      const uint32_t number = *Resolved<uint32_t>(ResolveArg(arg, sizeof(uint32_t)));
      if (number != 0) {
        Complete(client, -1, ENOENT);
        return;
      }
      if (request == USBDEVFS_CLAIMINTERFACE) {
        claimed_.insert({client, number});
      } else {
        claimed_.erase({client, number});
      }
      Complete(client, 0, 0);
      return;
    }
    case USBDEVFS_DISCONNECT_CLAIM: {
      // No kernel driver is bound to the vendor interface: nothing to detach.
      const auto* claim = Resolved<usbdevfs_disconnect_claim>(ResolveArg(arg, sizeof(usbdevfs_disconnect_claim)));
      if (claim->interface != 0) {
        Complete(client, -1, ENOENT);
        return;
      }
      // The flags and driver name of the request are not read; this is a plain claim of interface
      // 0.
      claimed_.insert({client, claim->interface});
      Complete(client, 0, 0);
      return;
    }
    case USBDEVFS_GETDRIVER:
      // ENODATA, which libusb reads as no kernel driver attached.
      Complete(client, -1, ENODATA);
      return;
    case USBDEVFS_IOCTL: {
      const auto* call = Resolved<usbdevfs_ioctl>(ResolveArg(arg, sizeof(usbdevfs_ioctl)));
      // Detaching finds no driver; reconnecting one is a no-op.
      if (call->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
        Complete(client, -1, ENODATA);
      } else if (call->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
        Complete(client, 0, 0);
      } else {
        Complete(client, -1, ENOTTY);
      }
      return;
    }
    // These succeed without changing any state here.
    case USBDEVFS_SETCONFIGURATION:
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
    case USBDEVFS_RESET:
      Complete(client, 0, 0);
      return;
    case USBDEVFS_SUBMITURB:
      Submit(client, arg);
      return;
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY:
      // REAPURB waits for a finished URB; REAPURBNDELAY returns EAGAIN after a short pause
      // instead.
      Reap(client, arg, request == USBDEVFS_REAPURB);
      return;
    case USBDEVFS_DISCARDURB:
      Discard(client, arg);
      return;
    default:
      Complete(client, -1, ENOTTY);
      return;
  }
}

// Accepts control URBs on endpoint 0 and bulk URBs on the two bulk endpoints of the descriptors.
// The submit completes at once, and the URB's outcome is reported only through a later reap.
void UsbdevfsEmulation::Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  UMockdevIoctlData* urbData = ResolveArg(arg, sizeof(usbdevfs_urb));
  const auto* request = Resolved<usbdevfs_urb>(urbData);
  const bool control = request->type == USBDEVFS_URB_TYPE_CONTROL && request->endpoint == 0;
  const bool bulk = request->type == USBDEVFS_URB_TYPE_BULK &&
                    (request->endpoint == kBulkOutEndpoint || request->endpoint == kBulkInEndpoint);
  if (!control && !bulk) {
    // bulk is false here, so the type alone decides the error. A bulk URB to another address, such
    // as 0x01, fails with ENOENT; any other type, or a control URB off endpoint 0, fails with
    // EINVAL.
    Complete(client, -1, bulk || request->type == USBDEVFS_URB_TYPE_BULK ? ENOENT : EINVAL);
    return;
  }
  // A control URB must hold at least the setup packet: a buffer_length of 7 fails with EINVAL.
  if (request->buffer_length < 0 || (control && static_cast<size_t>(request->buffer_length) < kSetupSize)) {
    Complete(client, -1, EINVAL);
    return;
  }
  Urb urb;
  urb.client = client;
  urb.type = request->type;
  urb.endpoint = request->endpoint;
  // The reference lets DeliverReap write the status into the client's URB and hand back its client
  // address.
  urb.urbData = RefObject(urbData);
  if (request->buffer_length > 0) {
    // Resolves the client address stored in the URB's buffer field, for buffer_length bytes.
    UMockdevIoctlData* buffer =
        umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer), request->buffer_length, nullptr);
    if (buffer == nullptr) {
      Complete(client, -1, EFAULT);
      return;
    }
    urb.bufferData = RefObject(buffer);
    // OUT and control bytes are copied now, so the workers never read client memory. An IN buffer
    // receives its data only when the URB is reaped.
    if (control || (urb.endpoint & 0x80) == 0) urb.bytes.assign(buffer->data, buffer->data + buffer->data_len);
  }
  urbs_.push_back(std::move(urb));
  // A control URB is therefore already Done when reaped; the workers skip it because its type is
  // not bulk.
  if (control) AnswerControl(urbs_.back());
  Complete(client, 0, 0);
  changed_.notify_all();
}

// wLength comes from setup bytes 6 and 7. For example, a configuration request with wLength 9 on
// the bulk personality copies min(9, 32, buffer - 8) = 9 bytes: the header whose total field (32)
// tells the host how much to ask for next.
void UsbdevfsEmulation::AnswerControl(Urb& urb) {
  const uint8_t* setup = urb.bytes.data();
  const size_t length = setup[6] | (setup[7] << 8);
  const uint8_t descriptorType = setup[3];
  // Endpoint 0 answers only the standard descriptor requests; anything else stalls.
  if (setup[0] != 0x80 || setup[1] != 6 || (descriptorType != 1 && descriptorType != 2)) {
    Finish(urb, -EPIPE, 0);
    return;
  }
  // descriptors_ holds the 18-byte device descriptor followed by the configuration and all its
  // parts. Type 1 takes the first 18 bytes; type 2 takes the rest.
  const auto first = descriptors_.begin() + (descriptorType == 1 ? 0 : kDeviceDescriptorSize);
  const auto last = descriptorType == 1 ? first + kDeviceDescriptorSize : descriptors_.end();
  const size_t count = std::min({length, static_cast<size_t>(last - first), urb.bytes.size() - kSetupSize});
  std::copy_n(first, count, urb.bytes.begin() + kSetupSize);
  Finish(urb, 0, static_cast<int>(count));
}

// Statuses are negative errno values. The notify lets the reaper deliver a reap parked for this
// client.
void UsbdevfsEmulation::Finish(Urb& urb, int status, int actualLength) {
  urb.state = UrbState::Done;
  urb.status = status;
  urb.actualLength = actualLength;
  changed_.notify_all();
}

// Returns the earliest-submitted finished URB of the client, which need not be the one that
// finished first.
UsbdevfsEmulation::UrbList::iterator UsbdevfsEmulation::FindDone(UMockdevIoctlClient* client) {
  return std::find_if(urbs_.begin(), urbs_.end(),
                      [client](const Urb& urb) { return urb.client == client && urb.state == UrbState::Done; });
}

// The pointer is the client's slot that receives the URB address. A blocking reap parks with no
// deadline. A non-blocking one parks with the current time and gets EAGAIN after kEmptyReapPause
// unless a URB finishes first. After an unplug, a non-blocking reap with nothing finished fails
// with ENODEV at once; a blocking one parks and the reaper answers it with ENODEV.
void UsbdevfsEmulation::Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg, bool wait) {
  UMockdevIoctlData* pointer = ResolveArg(arg, sizeof(void*));
  const auto done = FindDone(client);
  if (done != urbs_.end()) {
    DeliverReap(client, pointer, done);
    return;
  }
  if (disconnected_ && !wait) {
    Complete(client, -1, ENODEV);
    return;
  }
  parked_.push_back({RefObject(client), RefObject(pointer), wait ? Clock::time_point::max() : Clock::now()});
  changed_.notify_all();
}

// For IN and control URBs, the answer is copied into the client's buffer, capped at that buffer's
// length. The URB is then erased, so each URB is reaped once.
void UsbdevfsEmulation::DeliverReap(UMockdevIoctlClient* client, UMockdevIoctlData* pointer, UrbList::iterator urb) {
  auto* fields = Resolved<usbdevfs_urb>(urb->urbData.get());
  fields->status = urb->status;
  fields->actual_length = urb->actualLength;
  if (urb->bufferData != nullptr && (urb->type == USBDEVFS_URB_TYPE_CONTROL || (urb->endpoint & 0x80) != 0)) {
    std::copy_n(urb->bytes.begin(), std::min<size_t>(urb->bytes.size(), urb->bufferData->data_len),
                urb->bufferData->data);
  }
  umockdev_ioctl_data_set_ptr(pointer, 0, urb->urbData.get());
  urbs_.erase(urb);
  Complete(client, 0, 0);
}

void UsbdevfsEmulation::Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg) {
  // The ioctl's argument is the URB's client address itself. It is matched against the client
  // address of each resolved URB block.
  const gulong address = *reinterpret_cast<const gulong*>(arg->data);
  const auto urb = std::find_if(urbs_.begin(), urbs_.end(), [&](const Urb& candidate) {
    return candidate.client == client && candidate.urbData->client_addr == address;
  });
  // An unknown URB, or one that has already finished, fails with EINVAL.
  if (urb == urbs_.end() || urb->state == UrbState::Done) {
    Complete(client, -1, EINVAL);
    return;
  }
  urb->discarded = true;
  // A queued URB ends at once. A running one is only flagged, and its worker ends it with
  // -ECONNRESET after the current slice if the firmware still holds it.
  if (urb->state == UrbState::Queued) Finish(*urb, -ECONNRESET, 0);
  Complete(client, 0, 0);
  changed_.notify_all();
}

// Only one URB per endpoint runs at a time, in submission order, so the firmware sees writes in
// the order they were submitted. The lock is released during each firmware call so ioctls keep
// being answered. The iterator stays valid because std::list never moves elements and ForgetClient
// never erases a Running URB.
void UsbdevfsEmulation::ServeEndpoint(bool out) {
  const uint8_t endpoint = out ? kBulkOutEndpoint : kBulkInEndpoint;
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    UrbList::iterator urb;
    changed_.wait(lock, [&] {
      urb = std::find_if(urbs_.begin(), urbs_.end(), [&](const Urb& candidate) {
        return candidate.endpoint == endpoint && candidate.state == UrbState::Queued &&
               candidate.type == USBDEVFS_URB_TYPE_BULK;
      });
      return stopping_ || urb != urbs_.end();
    });
    if (stopping_) return;
    urb->state = UrbState::Running;
    // OUT sends a copy of the host's bytes. IN reads into a zeroed buffer as large as the client's
    // buffer, which is 0 bytes for a zero-length transfer.
    std::vector<uint8_t> bytes = out ? urb->bytes : std::vector<uint8_t>(urb->bufferData ? urb->bufferData->data_len : 0);
    // Starting as a timeout enters the loop. If the URB was already discarded, or the node is
    // stopping or unplugged, it ends with -ECONNRESET or -ESHUTDOWN without calling the firmware.
    uint32_t error = kErrorSemTimeout;
    uint32_t moved = 0;
    // Each pass gives the firmware one 50 ms slice. A timeout means the firmware held the
    // transfer, so the pass repeats until the firmware replies or fails, or the URB is discarded,
    // stopped or unplugged.
    while (error == kErrorSemTimeout && !urb->discarded && !stopping_ && !disconnected_) {
      lock.unlock();
      const auto deadline = Clock::now() + kFirmwareSlice;
      const auto size = static_cast<uint32_t>(bytes.size());
      if (out) {
        error = firmware_->Write(sim::PipeEnd::ToDevice, epoch_, bytes.data(), size, deadline);
        // A write either succeeds for the whole size or counts 0 bytes.
        moved = error == 0 ? size : 0;
      } else {
        error = firmware_->Read(sim::PipeEnd::FromDevice, epoch_, bytes.data(), size, moved, deadline);
      }
      lock.lock();
    }
    // Still timing out means a flag ended the loop.
    if (error == kErrorSemTimeout) {
      Finish(*urb, urb->discarded ? -ECONNRESET : -ESHUTDOWN, 0);
    } else {
      if (!out) urb->bytes.assign(bytes.begin(), bytes.begin() + moved);
      Finish(*urb, StatusOf(error), static_cast<int>(moved));
    }
    if (urb->client == nullptr) urbs_.erase(urb);  // its client closed the node meanwhile
    // The callback runs only after an accepted OUT write, with the lock released, so a callback
    // that calls back into this object, such as Disconnect, does not deadlock on mutex_.
    if (out && error == 0) {
      lock.unlock();
      afterWrite_();
      lock.lock();
    }
  }
}

// Answers parked reaps in order on each pass. For example, a non-blocking reap parked at time t
// with nothing finishing gets EAGAIN on the first pass at or after t + 2 ms.
void UsbdevfsEmulation::ReapParked() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    // While reaps are parked, the predicate is already true and this returns at once; the short
    // wait at the end of the pass paces the loop instead.
    changed_.wait_for(lock, kEmptyReapPause, [&] { return stopping_ || !parked_.empty(); });
    if (stopping_) return;
    for (auto parked = parked_.begin(); parked != parked_.end();) {
      UMockdevIoctlClient* client = parked->client.get();
      const auto done = FindDone(client);
      if (done != urbs_.end()) {
        DeliverReap(client, parked->pointer.get(), done);
      } else if (disconnected_) {
        Complete(client, -1, ENODEV);
      } else if (parked->since != Clock::time_point::max() && Clock::now() - parked->since >= kEmptyReapPause) {
        Complete(client, -1, EAGAIN);
      } else {
        ++parked;
        continue;
      }
      parked = parked_.erase(parked);
    }
    // Woken early by changed_, so a URB that finishes is delivered within about a millisecond.
    if (!parked_.empty()) changed_.wait_for(lock, milliseconds(1));
  }
}

}  // namespace vexa::bed
