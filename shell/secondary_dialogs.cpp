/*
 * Runs the About box from its template alone, and runs the reboot prompt with its message and both
 * buttons filled from the language strings.
 */
#include "shell/secondary_dialogs.h"

#include <array>

#include "platform/message_box.h"
#include "shell/tray_ids.h"

namespace vexa {

int CAboutDlg::DoModal(OsHandle owner) { return dialogs_.RunDialog(IDD_ABOUTBOX, owner, {}); }

int CRebootDlg::Ask() {
  const std::array<ControlText, 3> texts{{
      {IDC_REBOOT_TEXT, strings_.Text(LanguageText::kMsgReboot)},
      {kIdOk, strings_.Text(LanguageText::kRebootNow)},
      {kIdCancel, strings_.Text(LanguageText::kRebootLater)},
  }};
  return dialogs_.RunDialog(IDD_REBOOT, kInvalidHandle, texts);
}

}  // namespace vexa
