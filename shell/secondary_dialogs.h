#pragma once

#include "platform/modal_dialogs.h"
#include "platform/reboot_prompt.h"
#include "shell/language_strings.h"

namespace vexa {

// The About box: the template alone.
class CAboutDlg {
 public:
  explicit CAboutDlg(ModalDialogs& dialogs) : dialogs_(dialogs) {}
  int DoModal(OsHandle owner);

 private:
  ModalDialogs& dialogs_;
};

// The reboot prompt the driver check shows, in the user's language.
class CRebootDlg final : public RebootPrompt {
 public:
  CRebootDlg(ModalDialogs& dialogs, const LanguageStrings& strings) : dialogs_(dialogs), strings_(strings) {}
  int Ask() override;

 private:
  ModalDialogs& dialogs_;
  const LanguageStrings& strings_;
};

}  // namespace vexa
