#pragma once

#include <cstdint>

#include "platform/window_messages.h"

namespace vexa {

// The tray dialog's private messages (WM_USER + n).

// The tray icon's mouse events.
inline constexpr uint32_t WM_TRAY_NOTIFY = kWmUser + 1;
// wParam: whether streaming runs; the tray icon follows it.
inline constexpr uint32_t WM_STREAM_STATE = kWmUser + 2;
// Sent by the capture thread when the device stops taking frames.
inline constexpr uint32_t WM_ORG_RESOLUTION = kWmUser + 3;
// A device-change worker's probe: wParam the state byte. The dialog's own
// thread applies it, so the controls and the exit stay on that thread.
inline constexpr uint32_t WM_DEVICE_STATE = kWmUser + 4;

}  // namespace vexa
