#pragma once

#include <span>

#include "platform/os_handle.h"

namespace vexa {

// A control whose template text is replaced when the dialog opens.
struct ControlText {
  int controlId = 0;
  const char* text = nullptr;
};

// The program's secondary dialogs, run modally from their templates.
class ModalDialogs {
 public:
  virtual ~ModalDialogs() = default;
  // The button the dialog was closed with (kIdOk, kIdCancel, ...).
  virtual int RunDialog(int templateId, OsHandle owner, std::span<const ControlText> texts) = 0;
};

}  // namespace vexa
