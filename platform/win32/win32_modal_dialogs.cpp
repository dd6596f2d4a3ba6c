/*
 * Runs a modal dialog from a template in the program's module, fills the listed controls' texts
 * when it opens, and centres it. RunDialog passes the address of its own span parameter as the
 * dialog's init parameter. The span is read only during WM_INITDIALOG, which arrives inside
 * DialogBoxParamA, so the pointer is still live when it is used.
 */
#include "platform/win32/win32_modal_dialogs.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/win32_user_handles.h"

namespace vexa::win32 {
namespace {

// Over a visible owner, else over the work area, and never off it.
void Centre(HWND dialog) {
  RECT work{};
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT around = work;
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  // A hidden or minimized owner gives no useful rectangle, so the dialog is centred on the work
  // area instead.
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) ::GetWindowRect(owner, &around);
  RECT own{};
  ::GetWindowRect(dialog, &own);
  const LONG width = own.right - own.left;
  const LONG height = own.bottom - own.top;
  // Centred on around, then pulled left to keep the right edge inside the work area, then right to
  // keep the left edge inside it; e.g. work 0..1000, around 700..1000, width 400 gives min(650,
  // 600) = 600. A dialog wider than the work area lands at work.left because max is applied last.
  const LONG x =
      std::max(work.left, std::min(around.left + (around.right - around.left - width) / 2, work.right - width));
  const LONG y =
      std::max(work.top, std::min(around.top + (around.bottom - around.top - height) / 2, work.bottom - height));
  ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK TextsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // A null text empties its control.
      for (const ControlText& text : *reinterpret_cast<const std::span<const ControlText>*>(lParam)) {
        ::SetDlgItemTextA(dialog, text.controlId, text.text != nullptr ? text.text : "");
      }
      Centre(dialog);
      return TRUE;
    case WM_COMMAND:
      // OK or Cancel ends the dialog with that button's id, which RunDialog returns; every other
      // command is left unhandled.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

int Win32ModalDialogs::RunDialog(int templateId, OsHandle owner, std::span<const ControlText> texts) {
  return static_cast<int>(::DialogBoxParamA(ProgramModule(), MAKEINTRESOURCEA(templateId), ToWindow(owner),
                                            TextsDialogProc, reinterpret_cast<LPARAM>(&texts)));
}

}  // namespace vexa::win32
