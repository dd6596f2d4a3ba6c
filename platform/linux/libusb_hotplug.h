#pragma once

#include <libusb.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vexa {

// Arrivals and departures of a vendor's USB devices, announced by libusb
// where it can (LIBUSB_CAP_HAS_HOTPLUG); its events are handled on a thread
// of their own, which also serves the synchronous transfers of other threads.
class LibusbHotplug {
 public:
  // changed runs on the event thread for every arrival or departure.
  LibusbHotplug(libusb_context* context, uint16_t vendorId, std::function<void()> changed);
  ~LibusbHotplug();
  LibusbHotplug(const LibusbHotplug&) = delete;
  LibusbHotplug& operator=(const LibusbHotplug&) = delete;

  // False where libusb has no hot-plug support; the caller's rescans find the device then.
  bool Active() const { return registered_; }

 private:
  static int LIBUSB_CALL OnEvent(libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                                 void* self);

  libusb_context* context_;
  std::function<void()> changed_;
  libusb_hotplug_callback_handle callback_ = 0;
  bool registered_ = false;
  std::atomic<bool> stop_{false};
  std::thread events_;
};

}  // namespace vexa
