// The tray dialog's window messages: commands, the display mode procedures
// and the system's events.
#include "shell/tray_dialog.h"

namespace vexa {
namespace {

// The primary display's current mode in a record made for a request.
bool ReadCurrentMode(DisplaySettings& settings, DevMode& mode) {
  // The record starts zeroed, and size is set again after the read, so the record always carries
  // kDevModeSize when it reaches ChangeSettings.
  mode = DevMode{};
  mode.size = kDevModeSize;
  const bool read = settings.ReadSettings(nullptr, SettingsSource::Current, mode);
  mode.size = kDevModeSize;
  return read;
}

}  // namespace

// A value is the message's result; std::nullopt means this procedure gave none.
std::optional<intptr_t> CTrayDlg::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case kWmClose:
      // Closing first restores the display mode saved by 1:1, then puts the device in mode 0 and
      // ends the program.
      OnButton2();
      parts_.deviceSwitch.SetDeviceMode(0);
      Debug("WM_CLOSE \r\n");
      Hide();
      ExitApp(0);
      return 0;
    case kWmDestroy:
      Debug("WM_DESTROY \r\n");
      parts_.deviceSwitch.SetDeviceMode(0);
      // Unlike WM_CLOSE, this path releases the driver but does not restore a 1:1 mode.
      Releasedriver();
      ExitApp(0);
      return 0;
    case kWmQueryEndSession:
      Debug("WM_QUERYENDSESSION \r\n");
      parts_.deviceSwitch.SetDeviceMode(0);
      ExitApp(0);
      // Where the end of the process returns to its loop, 0 would veto the end of the session.
      return 1;
    case kWmDisplayChange:
      OnDisplayChange();
      return std::nullopt;
    case kWmCommand:
      // The low word of wParam is the command or control id; for example, 0x00018006 gives 0x8006,
      // SWM_MIRROR_FULL_SCREEN.
      OnCommand(static_cast<uint32_t>(wParam & 0xFFFF));
      return 0;
    case kWmSysCommand:
      return OnSysCommand(wParam);
    case kWmPowerBroadcast:
      return OnPowerBroadcast(wParam);
    case WM_TRAY_NOTIFY:
      OnTrayNotify(lParam);
      return std::nullopt;
    case WM_STREAM_STATE:
      OnStreamState(wParam);
      return std::nullopt;
    case WM_ORG_RESOLUTION:
      CheckDeviceLost();
      return std::nullopt;
    case WM_DEVICE_STATE:
      // The probe's posted state byte, applied on this thread; a state of 0 ends the program here.
      ApplyDeviceState(static_cast<uint8_t>(wParam));
      return 0;
    case kWmDeviceChange:
      return OnDeviceChange(wParam, lParam);
    default:
      return std::nullopt;
  }
}

void CTrayDlg::OnCommand(uint32_t command) {
  switch (command) {
    case IDM_ABOUTBOX:
      about_.DoModal(window_);
      break;
    case SWM_SHOW:
      ports_.windows.ShowWindow(window_, kSwRestore);
      break;
    case SWM_HIDE:
      Hide();
      break;
    case IDC_MIRROR_FULL_SCREEN:
    case SWM_MIRROR_FULL_SCREEN:
      FullScreenMirror();
      break;
    case IDC_BUTTON1:
    case SWM_ONE_TO_ONE:
      OneToOne();
      break;
    case IDC_EXIT:
    case SWM_EXIT:
      ExitFromCommand();
      break;
    default:
      break;  // Enter and Escape among them: the dialog never ends that way
  }
}

std::optional<intptr_t> CTrayDlg::OnSysCommand(uintptr_t command) {
  // The system uses the low four bits of these values, so only the masked value is compared;
  // IDM_ABOUTBOX, 16, passes the mask unchanged.
  const uintptr_t which = command & 0xFFF0;
  if (which == kScMinimize) {
    // Minimised, it would keep a taskbar button; the tray icon brings it back.
    Hide();
    return 1;
  }
  if (which == IDM_ABOUTBOX) {
    about_.DoModal(window_);
    return 0;
  }
  return std::nullopt;
}

void CTrayDlg::OnTrayNotify(intptr_t mouseMessage) {
  switch (static_cast<uint32_t>(mouseMessage)) {
    case kWmLButtonDown:
      // A single click only comes before a double click's second press.
      Debug("WM_LBUTTONDOWN \r\n");
      break;
    case kWmLButtonDblClk:
      Debug("WM_LBUTTONDBLCLK \r\n");
      ports_.windows.ShowWindow(window_, kSwRestore);
      break;
    case kWmRButtonDown:
    case kWmContextMenu:
      Debug("WM_CONTEXTMENU \r\n");
      ShowTrayMenu();
      break;
    default:
      break;
  }
}

// Same order as WM_CLOSE, plus the driver release: restore a 1:1 mode, put the device in mode 0,
// release, end.
void CTrayDlg::ExitFromCommand() {
  OnButton2();
  Debug("SWM_EXIT \r\n");
  parts_.deviceSwitch.SetDeviceMode(0);
  Releasedriver();
  ExitApp(0);
}

// Saves the current mode, switches the primary display to 640 x 480 and restarts streaming fully.
// While suppressDisplayChange is 1, OnDisplayChange leaves streaming alone and only updates the
// controls.
void CTrayDlg::OneToOne() {
  if (!captureReady_) return;
  Hide();
  CaptureEngine& engine = parts_.engine;
  UiState& ui = parts_.ui;
  engine.SetCaptureMode(MirrorFull, 0);
  engine.PauseCapture();
  ui.suppressDisplayChange = 1;
  ui.oneToOneActive = 1;
  Debug("IDC_BUTTON1 \r\n");
  DevMode mode;
  const bool read = ReadCurrentMode(ports_.displaySettings, mode);
  // A failed read leaves the record zeroed, so zeros are saved and handed to the engine.
  ui.savedMode = {static_cast<int32_t>(mode.pelsWidth), static_cast<int32_t>(mode.pelsHeight),
                  static_cast<int32_t>(mode.displayFrequency), static_cast<int32_t>(mode.bitsPerPel)};
  const SavedMode& saved = ui.savedMode;
  engine.RememberOriginalMode(0, saved.width, saved.height, saved.frequency, saved.bitsPerPel);
  mode.fields = kOneToOneFields;
  // Width and height are only set when the read worked; the position in kOneToOneFields comes from
  // the read record.
  if (read) {
    mode.pelsWidth = kOneToOneWidth;
    mode.pelsHeight = kOneToOneHeight;
  }
  ports_.displaySettings.ChangeSettings(nullptr, mode, 0);
  // The switch changed the screen size, so streaming starts fully rather than restarting.
  ui.needFullStart = 1;
  StartStreaming();
  ui.suppressDisplayChange = 0;
  engine.ResumeCapture();
}

void CTrayDlg::OnButton2() {
  UiState& ui = parts_.ui;
  if (ui.oneToOneActive == 0) {
    Debug("=======no change resloution========= \r\n");
    return;
  }
  // The captureReady_ checks let the power path run this procedure even after a failed
  // InitCapture.
  if (captureReady_) parts_.engine.PauseCapture();
  ui.oneToOneActive = 0;
  Debug("======= OnButton2 ========= \r\n");
  ui.suppressDisplayChange = 1;
  const SavedMode& saved = ui.savedMode;
  DevMode mode;
  const bool read = ReadCurrentMode(ports_.displaySettings, mode);
  // A failed read sends the 1:1 mask with a zeroed record, but only when a mode was saved.
  mode.fields = read ? kRestoreFields : kOneToOneFields;
  if (read) {
    mode.pelsWidth = static_cast<uint32_t>(saved.width);
    mode.pelsHeight = static_cast<uint32_t>(saved.height);
    mode.displayFrequency = static_cast<uint32_t>(saved.frequency);
    mode.bitsPerPel = static_cast<uint32_t>(saved.bitsPerPel);
  }
  if (captureReady_) parts_.engine.RememberOriginalMode(1, saved.width, saved.height, saved.frequency, saved.bitsPerPel);
  // Without a saved mode (the power path forces this procedure) a request
  // would ask for a 0 x 0 screen.
  if (!saved.Empty()) ports_.displaySettings.ChangeSettings(nullptr, mode, 0);
  // fullScreenRequested, set by FullScreenMirror, makes the restart after restoring a full start.
  if (ui.fullScreenRequested != 0) {
    ui.needFullStart = 1;
    Debug("====== change resloution mirror========= \r\n");
  }
  if (captureReady_) StartStreaming();
  ui.suppressDisplayChange = 0;
  // The request is used up here, so a later restore from WM_CLOSE or power does not force a full
  // start.
  ui.fullScreenRequested = 0;
  if (captureReady_) parts_.engine.ResumeCapture();
}

void CTrayDlg::FullScreenMirror() {
  if (!captureReady_) return;
  Hide();
  parts_.ui.suppressDisplayChange = 0;
  parts_.ui.fullScreenRequested = 1;
  // Leaving 1:1 restores the saved mode, and the flag set above turns its restart into a full
  // start.
  if (parts_.ui.oneToOneActive != 0) OnButton2();
  Debug("IDC_MIRROR_FULL_SCREEN \r\n");
  parts_.engine.SetCaptureMode(MirrorFull, 0);
}

void CTrayDlg::OnDisplayChange() {
  // Skipped during this dialog's own mode switches and when capture never started; the controls
  // are updated in every case.
  if (parts_.ui.suppressDisplayChange == 0 && captureReady_) {
    parts_.engine.PauseCapture();
    Debug("=====WM_DISPLAYCHANGE =====\r\n");
    // A display change in full-screen mirror mode needs a full start, since the mirrored size may
    // have changed.
    if (parts_.capture.displayMode.load() == MirrorFull) parts_.ui.needFullStart = 1;
    StartStreaming();
    parts_.engine.ResumeCapture();
  }
  UpdateControls();
}

int CTrayDlg::OnDeviceChange(uintptr_t eventType, intptr_t /*eventData*/) {
  // Only arrival and query-remove start a probe; any other event, kDbtDeviceRemoveComplete
  // included, just returns 1. The answer comes back later as WM_DEVICE_STATE.
  if (eventType == kDbtDeviceArrival || eventType == kDbtDeviceQueryRemove) deviceProbe_.Request();
  return 1;
}

// The dialog's thread blocks for 1500 ms. If the device is still absent after that, the program
// ends without sending the exit command.
void CTrayDlg::CheckDeviceLost() {
  Hide();
  Debug("=========WM_ORG_RESOLUTION======== \r\n");
  ports_.clock.Sleep(kDeviceLostWaitMs);
  if (parts_.deviceSwitch.GetDeviceState() != 0) return;
  Releasedriver();
  ExitApp(1);
}

std::optional<intptr_t> CTrayDlg::OnPowerBroadcast(uintptr_t event) {
  switch (event) {
    case kPbtApmQuerySuspend:
    case kPbtApmSuspend:
    case kPbtApmStandby:
    case kPbtApmResumeStandby:
    case kPbtApmBatteryLow:
      // The saved mode goes back even when 1:1 was never chosen.
      parts_.ui.oneToOneActive = 1;
      // With the flag forced, OnButton2 always restores, though an empty saved mode skips the
      // display request.
      OnButton2();
      parts_.deviceSwitch.SetDeviceMode(0);
      Releasedriver();
      ExitApp(0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace vexa
