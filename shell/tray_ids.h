#pragma once

#include <cstdint>

#include "common/resource.h"
#include "common/window_message_ids.h"
#include "platform/window_messages.h"

namespace vexa {

// Windows messages the dialog handles, with the values of the Windows API.
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQueryEndSession = 0x0011;
inline constexpr uint32_t kWmContextMenu = 0x007B;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmSysCommand = 0x0112;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr uint32_t kWmDeviceChange = 0x0219;

inline constexpr uintptr_t kScMinimize = 0xF020;
inline constexpr uintptr_t kDbtDeviceArrival = 0x8000;
inline constexpr uintptr_t kDbtDeviceQueryRemove = 0x8001;
inline constexpr uintptr_t kDbtDeviceRemoveComplete = 0x8004;

// Power events (wParam of WM_POWERBROADCAST).
inline constexpr uintptr_t kPbtApmQuerySuspend = 0;
inline constexpr uintptr_t kPbtApmSuspend = 4;
inline constexpr uintptr_t kPbtApmStandby = 5;
inline constexpr uintptr_t kPbtApmResumeStandby = 8;
inline constexpr uintptr_t kPbtApmBatteryLow = 9;

// Commands of the tray menu and the dialog's buttons.
inline constexpr uint32_t IDM_ABOUTBOX = 16;
inline constexpr uint32_t SWM_SHOW = 0x8001;
inline constexpr uint32_t SWM_HIDE = 0x8002;
inline constexpr uint32_t SWM_EXIT = 0x8003;
inline constexpr uint32_t SWM_MIRROR_FULL_SCREEN = 0x8006;
inline constexpr uint32_t SWM_ONE_TO_ONE = 0x800B;
// The buttons' control ids (IDC_...) and the resources' ids are those of the
// resource script, in common/resource.h.

inline constexpr uint32_t kTrayIconId = 128;
inline constexpr char kTrayTip[] = "Vexa Display";
inline constexpr char kMutexName[] = "VexaDisplay.exe";

}  // namespace vexa
