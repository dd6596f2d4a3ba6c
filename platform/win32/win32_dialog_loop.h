#pragma once

#include <windows.h>

#include <atomic>

#include "platform/dialog_loop.h"

namespace vexa::win32 {

// The main dialog, created from its template without an owner, and its
// message loop. The end of the process ends the loop (and any modal loop
// inside it) instead of calling exit, so the program's owners release what
// they hold on the way out and the caller returns the exit code.
class Win32DialogLoop final : public DialogLoop {
 public:
  intptr_t RunModal(int templateId, DialogProcedure& procedure) override;
  void EndProcess(int exitCode) override;

 private:
  struct Binding {
    DialogProcedure* procedure;
    Win32DialogLoop* loop;
    bool createFailed = false;
  };
  static INT_PTR CALLBACK Forward(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

  std::atomic<bool> ended_{false};
};

}  // namespace vexa::win32
