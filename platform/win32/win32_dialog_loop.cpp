#include "platform/win32/win32_dialog_loop.h"

#include "platform/win32/win32_user_handles.h"

namespace vexa::win32 {

INT_PTR CALLBACK Win32DialogLoop::Forward(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* binding = reinterpret_cast<Binding*>(lParam);
    ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    // The dialog manager hooks this procedure in only after the window was
    // created, so it never sees WM_CREATE: the creation is announced here,
    // before the initialisation, as a framework's dialog sees the two.
    if (binding->procedure->OnCreate(FromUser(dialog)) == -1) {
      binding->createFailed = true;
      return FALSE;
    }
    return binding->procedure->OnInitDialog() != 0 ? TRUE : FALSE;
  }
  const auto* binding = reinterpret_cast<const Binding*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  // Messages before the initialisation, and all after the program ended, get the default processing.
  if (binding == nullptr || binding->procedure == nullptr || binding->loop->ended_) return FALSE;
  const std::optional<intptr_t> result = binding->procedure->WindowProc(message, wParam, lParam);
  if (!result.has_value()) return FALSE;
  ::SetWindowLongPtrA(dialog, DWLP_MSGRESULT, *result);
  return TRUE;
}

intptr_t Win32DialogLoop::RunModal(int templateId, DialogProcedure& procedure) {
  ended_ = false;
  Binding binding{&procedure, this};
  HWND dialog = ::CreateDialogParamA(ProgramModule(), MAKEINTRESOURCEA(templateId), nullptr, Forward,
                                     reinterpret_cast<LPARAM>(&binding));
  if (dialog == nullptr) return -1;
  MSG message;
  while (!binding.createFailed && !ended_ && ::GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (!::IsDialogMessageA(dialog, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  // The window goes without the program: it has ended, and its WM_DESTROY must not end it again.
  binding.procedure = nullptr;
  ::DestroyWindow(dialog);
  return binding.createFailed ? -1 : 0;
}

void Win32DialogLoop::EndProcess(int exitCode) {
  ended_ = true;
  // WM_QUIT also ends a modal loop that runs inside this one (the About box,
  // a message box, a tracked menu); each passes it on outwards.
  ::PostQuitMessage(exitCode);
}

}  // namespace vexa::win32
