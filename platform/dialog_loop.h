#pragma once

#include <cstdint>
#include <optional>

#include "platform/os_handle.h"

namespace vexa {

// What a modal dialog's window does with its messages.
class DialogProcedure {
 public:
  virtual ~DialogProcedure() = default;
  // WM_CREATE, with the window that now exists; -1 stops the creation.
  virtual int OnCreate(OsHandle window) = 0;
  // WM_INITDIALOG; the loop then shows the dialog centred.
  virtual int OnInitDialog() = 0;
  // Every message after those; nullopt hands it on to the default processing.
  virtual std::optional<intptr_t> WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// The main dialog's modal loop and the end of the process.
class DialogLoop {
 public:
  virtual ~DialogLoop() = default;
  // Creates the dialog from its template and runs it until it ends; the
  // result of EndDialog, or -1 when it could not be created.
  virtual intptr_t RunModal(int templateId, DialogProcedure& procedure) = 0;
  // Ends the process with exitCode; does not return where the platform can
  // end it (exit), else it ends the running loop and the caller returns at once.
  virtual void EndProcess(int exitCode) = 0;
};

}  // namespace vexa
