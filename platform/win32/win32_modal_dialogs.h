#pragma once

#include "platform/modal_dialogs.h"

namespace vexa::win32 {

// The secondary dialogs: the template, the texts replaced when it opens,
// centred over its owner (or the screen), ended by OK or Cancel.
class Win32ModalDialogs final : public ModalDialogs {
 public:
  int RunDialog(int templateId, OsHandle owner, std::span<const ControlText> texts) override;
};

}  // namespace vexa::win32
