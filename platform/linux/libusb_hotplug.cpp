/*
 * Registers a libusb hot-plug callback filtered to one vendor ID and runs libusb's event handling
 * on a thread of its own, which calls changed for each arrival or departure. Without hot-plug
 * support nothing is registered and no thread starts, and the destructor then has nothing to undo.
 */
#include "platform/linux/libusb_hotplug.h"

namespace vexa {

LibusbHotplug::LibusbHotplug(libusb_context* context, uint16_t vendorId, std::function<void()> changed)
    : context_(context), changed_(std::move(changed)) {
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) return;
  const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
  registered_ = libusb_hotplug_register_callback(context_, events, LIBUSB_HOTPLUG_NO_FLAGS, vendorId,
                                                 LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, OnEvent, this,
                                                 &callback_) == LIBUSB_SUCCESS;
  if (!registered_) return;
  events_ = std::thread([this] {
    // Short rounds, so the end is noticed even where deregistering does not wake the handler.
    timeval round{0, 200'000};
    while (!stop_.load()) libusb_handle_events_timeout_completed(context_, &round, nullptr);
  });
}

LibusbHotplug::~LibusbHotplug() {
  if (!registered_) return;
  // The order matters: the flag ends the loop within one 200 ms round, deregistering stops further
  // callbacks, and join waits for the thread before the members go away.
  stop_ = true;
  libusb_hotplug_deregister_callback(context_, callback_);
  events_.join();
}

int LIBUSB_CALL LibusbHotplug::OnEvent(libusb_context* /*context*/, libusb_device* /*device*/,
                                       libusb_hotplug_event /*event*/, void* self) {
  // The device and the event kind are ignored, so changed cannot tell an arrival from a departure.
  static_cast<LibusbHotplug*>(self)->changed_();
  return 0;  // stay registered
}

}  // namespace vexa
