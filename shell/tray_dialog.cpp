/*
 * Drives the tray dialog's life. The constructor wires the device probe to post WM_DEVICE_STATE,
 * OnCreate adds the idle tray icon, and OnInitDialog labels the controls, initialises capture,
 * switches the device to mode 1 and starts streaming. StartStreaming reports its result as
 * WM_STREAM_STATE, which OnStreamState turns into the active or idle icon. ApplyDeviceState
 * enables the mode buttons from the device state byte, and ShowTrayMenu builds the popup from the
 * same byte. ExitApp ends the process, and only its first call does any work.
 */
#include "shell/tray_dialog.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "common/program_title.h"

namespace vexa {

// The probe's callbacks run on its own thread: one reads the device state, the other posts it to
// window_. window_ is read when posting, so it only names the dialog once OnCreate has set it.
CTrayDlg::CTrayDlg(const TrayDialogPorts& ports, const TrayDialogParts& parts)
    : ports_(ports),
      parts_(parts),
      about_(ports.dialogs),
      m_hIcon(LoadOwnedIcon(IDR_MAINFRAME)),
      deviceProbe_([this] { return parts_.deviceSwitch.GetDeviceState(); },
                    [this](uint8_t state) { ports_.windows.PostToWindow(window_, WM_DEVICE_STATE, state, 0); }) {}

// The deleter returns the icon to DestroyIcon of the same TrayIcons port; ExitApp runs it early
// through Reset.
OwnedHandle CTrayDlg::LoadOwnedIcon(int resourceId) {
  return OwnedHandle(ports_.trayIcons.LoadIconResource(resourceId),
                     [&icons = ports_.trayIcons](OsHandle icon) { icons.DestroyIcon(icon); });
}

int CTrayDlg::OnCreate(OsHandle window) {
  window_ = window;
  m_hIconActive = LoadOwnedIcon(IDI_TRAY_ACTIVE);
  m_hIconIdle = LoadOwnedIcon(IDI_TRAY_IDLE);
  m_nid = NotifyIconData{};
  m_nid.window = window_;
  m_nid.id = kTrayIconId;
  m_nid.flags = kNifMessage | kNifIcon | kNifTip;
  m_nid.callbackMessage = WM_TRAY_NOTIFY;
  // The icon starts as idle; OnStreamState changes it once streaming reports.
  m_nid.icon = m_hIconIdle.Get();
  // sizeof counts the terminator, so the copied tip stays terminated.
  std::memcpy(m_nid.tip.data(), kTrayTip, sizeof(kTrayTip));
  ports_.trayIcons.NotifyIcon(kNimAdd, m_nid);
  return 0;
}

void CTrayDlg::AddAboutToSystemMenu() {
  const OsHandle systemMenu = ports_.menus.SystemMenu(window_);
  if (systemMenu == kInvalidHandle) return;
  const std::string about = ports_.windows.LoadResourceString(IDS_ABOUTBOX);
  // Without the resource string, neither the separator nor the item is added.
  if (about.empty()) return;
  ports_.menus.AppendItem(systemMenu, kMfSeparator, 0, nullptr);
  ports_.menus.AppendItem(systemMenu, kMfString, IDM_ABOUTBOX, about.c_str());
}

int CTrayDlg::OnInitDialog() {
  AddAboutToSystemMenu();
  ports_.trayIcons.SetWindowIcon(window_, true, m_hIcon.Get());
  ports_.trayIcons.SetWindowIcon(window_, false, m_hIcon.Get());
  // Nothing to restore until the 1:1 mode saves a mode.
  parts_.engine.RememberOriginalMode(1, 0, 0, 0, 0);
  ports_.windows.SetControlText(window_, IDC_MIRROR_FULL_SCREEN, Text(LanguageText::kMirrorFull));
  ports_.windows.SetControlText(window_, IDC_BUTTON1, Text(LanguageText::kNewResolution));
  ports_.windows.SetControlText(window_, IDC_EXIT, Text(LanguageText::kExit));
  // A failed InitCapture leaves captureReady_ false, and the mode commands and OnDisplayChange
  // then leave the engine alone.
  if (InitCapture(window_) == 0) {
    ports_.console.Write("InitCapture  fail!\n");
    return 0;
  }
  // A state of 0 has already ended the program inside UpdateControls.
  if (UpdateControls() == 0) return 0;
  ports_.cursor.BeginWaitCursor();
  // The driver check may have switched the device already to install its
  // bulk driver; that switch is as good as this one.
  if (parts_.deviceSwitch.SetDeviceMode(1) == 0 && parts_.deviceSwitch.CurrentMode() != 1) {
    ShowNoDevice();
    ExitApp(0);
    return 0;
  }
  // needFullStart makes StartStreaming take StartCapture rather than RestartCapture.
  parts_.ui.needFullStart = 1;
  // The state is read again after the mode switch, so the buttons match the device as it is now.
  if (UpdateControls() == 0) return 0;
  StartStreaming();
  parts_.driverCheck.SetGraphicsEmulation(1);
  ports_.cursor.EndWaitCursor();
  return 1;
}

int CTrayDlg::InitCapture(OsHandle window) {
  captureReady_ = parts_.engine.InitCapture(window) != 0;
  return captureReady_ ? 1 : 0;
}

void CTrayDlg::StartStreaming() {
  int result = 0;
  try {
    // A full start runs the first time and after a mode switch; otherwise capture restarts with
    // the current display mode and speed mode. Any std::exception counts as a failure, result 0.
    result = parts_.ui.needFullStart != 0
                 ? parts_.engine.StartCapture()
                 : parts_.engine.RestartCapture(1, parts_.capture.displayMode.load(), parts_.engine.IsSpeedMode());
  } catch (const std::exception&) {
    result = 0;
  }
  // The state is sent before the finish step, so the icon follows the result. On failure
  // needFullStart stays 1, and the next call tries a full start again.
  ports_.messages.Send(window_, WM_STREAM_STATE, static_cast<uintptr_t>(result), 0);
  if (result != 0 && parts_.ui.needFullStart != 0) {
    parts_.engine.FinishCaptureStart();
    parts_.ui.needFullStart = 0;
  }
}

void CTrayDlg::OnStreamState(uintptr_t streaming) {
  // lastStreamState starts at -1, so the first report always updates the icon, and repeated
  // reports are dropped.
  if (static_cast<intptr_t>(streaming) == parts_.ui.lastStreamState) return;
  parts_.ui.lastStreamState = static_cast<intptr_t>(streaming);
  m_nid.icon = streaming != 0 ? m_hIconActive.Get() : m_hIconIdle.Get();
  if (m_nid.flags == 0) m_nid.flags = kNifIcon;
  ports_.trayIcons.NotifyIcon(kNimModify, m_nid);
}

bool CTrayDlg::OneToOneIsCurrent() {
  if (parts_.ui.oneToOneActive == 0) return false;
  Debug("====CHANGE_MODE==== \r\n");
  return true;
}

void CTrayDlg::ShowNoDevice() {
  ports_.messageBoxes.ShowMessage(Text(LanguageText::kOrgResolution), kProgramTitle, kMbIconInformation);
}

int CTrayDlg::UpdateControls() { return ApplyDeviceState(parts_.deviceSwitch.GetDeviceState()); }

// State 0 ends the program. Any state other than kBulkDevicePresent disables both mode buttons and
// reports not streaming. With the bulk device present, the current mode's button is disabled and
// the other one enabled.
int CTrayDlg::ApplyDeviceState(uint8_t state) {
  if (state == 0) {
    ShowNoDevice();
    ExitApp(0);
    return 0;
  }
  if (state != kBulkDevicePresent) {
    ports_.windows.EnableControl(window_, IDC_MIRROR_FULL_SCREEN, false);
    ports_.windows.EnableControl(window_, IDC_BUTTON1, false);
    ports_.messages.Send(window_, WM_STREAM_STATE, 0, 0);
    return 1;
  }
  const bool oneToOne = OneToOneIsCurrent();
  ports_.windows.EnableControl(window_, oneToOne ? IDC_BUTTON1 : IDC_MIRROR_FULL_SCREEN, false);
  ports_.windows.EnableControl(window_, oneToOne ? IDC_MIRROR_FULL_SCREEN : IDC_BUTTON1, true);
  return 1;
}

void CTrayDlg::ShowTrayMenu() {
  const ScreenPoint at = ports_.cursor.Position();
  PopupMenus& menus = ports_.menus;
  const OwnedHandle menu(menus.CreatePopupMenu(), [&menus](OsHandle created) { menus.DestroyMenu(created); });
  if (!menu.Valid()) return;
  const uint8_t state = parts_.deviceSwitch.GetDeviceState();
  // The current mode follows the buttons' rule: 1:1 while oneToOneActive is set, full-screen
  // mirror otherwise.
  const uint32_t current = OneToOneIsCurrent() ? SWM_ONE_TO_ONE : SWM_MIRROR_FULL_SCREEN;
  const auto append = [&](uint32_t flags, uint32_t id, const char* text) {
    menus.AppendItem(menu.Get(), flags, id, text);
  };
  if (state == kBulkDevicePresent) {
    // The current mode's item is grayed and also checked below; the other item stays selectable.
    const auto modeFlags = [&](uint32_t id) { return id == current ? kMfGrayed : kMfString; };
    append(modeFlags(SWM_MIRROR_FULL_SCREEN), SWM_MIRROR_FULL_SCREEN, Text(LanguageText::kMirrorFull));
    append(modeFlags(SWM_ONE_TO_ONE), SWM_ONE_TO_ONE, Text(LanguageText::kNewResolution));
    menus.CheckItem(menu.Get(), current, kMfByCommand | kMfChecked);
    append(kMfSeparator, 0, nullptr);
  }
  if (ports_.windows.IsWindowVisible(window_)) {
    append(kMfString, SWM_HIDE, Text(LanguageText::kHide));
  } else {
    append(kMfString, SWM_SHOW, Text(LanguageText::kShow));
  }
  append(kMfString, IDM_ABOUTBOX, Text(LanguageText::kAbout));
  append(kMfSeparator, 0, nullptr);
  append(kMfString, SWM_EXIT, Text(LanguageText::kExit));
  // A chosen item arrives in OnCommand with the id it was appended with here.
  ports_.windows.SetForegroundWindow(window_);
  menus.TrackPopupMenu(menu.Get(), kTpmRightButton, at, window_);
}

// Detaches the display device and closes the engine's frame file; WM_DESTROY, the exit command,
// the power path and CheckDeviceLost each call this before ExitApp.
void CTrayDlg::Releasedriver() {
  parts_.display.AttachDisplayDevice(0, 0, 0);
  parts_.engine.FrameFileOf().CloseFrameFile();
  Debug("Releasedriver \r\n");
}

void CTrayDlg::ExitApp(int deviceLost) {
  // WM_CLOSE, WM_DESTROY, WM_QUERYENDSESSION, the exit command, power events, a missing device and
  // CheckDeviceLost can all reach this; ended_ lets only the first one run the release.
  if (ended_) return;
  ended_ = true;
  FreeLanguageStrings(parts_.strings);
  // With the device lost (deviceLost 1), no exit command is sent to it.
  if (deviceLost == 0) SendDeviceCommand(parts_.commandPipes, ports_.deviceFiles, kDeviceCommandExit);
  parts_.engine.ReleaseCapture();
  // Flags are cleared before the delete, which is how OnStreamState tells that the icon is gone.
  m_nid.flags = 0;
  ports_.trayIcons.NotifyIcon(kNimDelete, m_nid);
  m_hIconActive.Reset();
  m_hIconIdle.Reset();
  parts_.driverCheck.SetGraphicsEmulation(0);
  ports_.loop.EndProcess(0);
}

}  // namespace vexa
