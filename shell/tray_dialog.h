#pragma once

#include <cstdint>
#include <optional>

#include "device/device_command.h"
#include "device/device_switch.h"
#include "device/display_control.h"
#include "device/driver_check.h"
#include "engine/capture_engine.h"
#include "engine/capture_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cursor.h"
#include "platform/debug_output.h"
#include "platform/dialog_loop.h"
#include "platform/dialog_windows.h"
#include "platform/display_settings.h"
#include "platform/message_box.h"
#include "platform/modal_dialogs.h"
#include "platform/owned_handle.h"
#include "platform/popup_menus.h"
#include "platform/tray_icons.h"
#include "platform/window_messages.h"
#include "shell/device_probe_worker.h"
#include "shell/language_strings.h"
#include "shell/secondary_dialogs.h"
#include "shell/tray_ids.h"
#include "shell/ui_state.h"

namespace vexa {

// Field masks of the two display mode requests.
inline constexpr uint32_t kOneToOneFields = kDmPosition | kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight;
inline constexpr uint32_t kRestoreFields = kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight | kDmDisplayFrequency;
inline constexpr uint32_t kOneToOneWidth = 640;
inline constexpr uint32_t kOneToOneHeight = 480;
// The pause before the device-lost check looks for the device.
inline constexpr uint32_t kDeviceLostWaitMs = 1500;

struct TrayDialogPorts {
  DialogLoop& loop;
  DialogWindows& windows;
  WindowMessages& messages;
  TrayIcons& trayIcons;
  PopupMenus& menus;
  Cursor& cursor;
  ModalDialogs& dialogs;
  MessageBoxes& messageBoxes;
  DisplaySettings& displaySettings;
  Console& console;
  DebugOutput& debug;
  Clock& clock;
  DeviceFiles& deviceFiles;
};

// What the program owns and the dialog drives.
struct TrayDialogParts {
  CaptureEngine& engine;
  CaptureState& capture;
  DisplayControl& display;
  CDeviceSwitch& deviceSwitch;
  DriverCheck& driverCheck;
  DeviceCommandPipes& commandPipes;
  LanguageStrings& strings;
  UiState& ui;
};

// The main dialog: the tray icon, its menu, the mode buttons, the start of
// streaming, the reactions to the system's events and the end of the program.
// Everything here runs on the dialog's thread; the device-change probe hands
// its answer over as WM_DEVICE_STATE.
class CTrayDlg final : public DialogProcedure {
 public:
  CTrayDlg(const TrayDialogPorts& ports, const TrayDialogParts& parts);

  intptr_t DoModal() { return ports_.loop.RunModal(IDD_TRAY_DIALOG, *this); }

  int OnCreate(OsHandle window) override;
  int OnInitDialog() override;
  std::optional<intptr_t> WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  int InitCapture(OsHandle window);
  void StartStreaming();
  // 1, or 0 when no device was present and the program has ended.
  int UpdateControls();
  void ShowTrayMenu();
  void Releasedriver();
  // Ends the program: the release runs once, whichever path comes first.
  void ExitApp(int deviceLost);
  void OnButton2();
  int OnDeviceChange(uintptr_t eventType, intptr_t eventData);

 private:
  // UpdateControls for a state byte already read.
  int ApplyDeviceState(uint8_t state);
  void OnStreamState(uintptr_t streaming);
  void OnCommand(uint32_t command);
  void OnTrayNotify(intptr_t mouseMessage);
  std::optional<intptr_t> OnSysCommand(uintptr_t command);
  std::optional<intptr_t> OnPowerBroadcast(uintptr_t event);
  void OneToOne();
  void FullScreenMirror();
  void OnDisplayChange();
  void CheckDeviceLost();
  void ExitFromCommand();
  // Whether 1:1 is the current choice of the mode buttons and menu items.
  bool OneToOneIsCurrent();
  void ShowNoDevice();
  const char* Text(LanguageText which) const { return parts_.strings.Text(which); }
  void Debug(const char* text) { ports_.debug.Output(text); }
  void Hide() { ports_.windows.ShowWindow(window_, kSwHide); }
  OwnedHandle LoadOwnedIcon(int resourceId);
  void AddAboutToSystemMenu();

  TrayDialogPorts ports_;
  TrayDialogParts parts_;
  CAboutDlg about_;
  OsHandle window_ = kInvalidHandle;
  // The program's icon: the window's big and small icon while it exists.
  OwnedHandle m_hIcon;
  NotifyIconData m_nid;
  OwnedHandle m_hIconActive;
  OwnedHandle m_hIconIdle;
  // False when InitCapture failed: the engine then must not be used.
  bool captureReady_ = false;
  bool ended_ = false;
  // Last member, so its thread has ended before the rest goes.
  DeviceProbeWorker deviceProbe_;
};

}  // namespace vexa
