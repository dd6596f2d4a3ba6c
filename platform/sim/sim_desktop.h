#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cursor.h"
#include "platform/dialog_windows.h"
#include "platform/modal_dialogs.h"
#include "platform/named_mutex.h"
#include "platform/popup_menus.h"
#include "platform/sim/sim_dialog_window.h"
#include "platform/tray_icons.h"

namespace vexa::sim {

struct SimMenuItem {
  uint32_t flags = 0;
  uint32_t id = 0;
  std::string text;
  bool operator==(const SimMenuItem&) const = default;
};

// A popup menu as it was when it was tracked.
struct SimMenu {
  std::vector<SimMenuItem> items;
  std::optional<uint32_t> checked;
  ScreenPoint at;
  uint32_t trackFlags = 0;
};

struct SimTrayIcon {
  NotifyIconData data;
  int iconResource = 0;  // the resource id of data.icon, 0 when none
};

struct SimDialogRun {
  int templateId = 0;
  OsHandle owner = kInvalidHandle;
  std::map<int, std::string> texts;
};

// The rest of the simulated screen: the program's icons and the tray, popup
// menus with the user's choice, the cursor, and the secondary dialogs with
// the user's answers. Every call is logged.
class SimDesktop final : public TrayIcons, public PopupMenus, public Cursor, public ModalDialogs {
 public:
  // Choices made in a tracked menu arrive as WM_COMMAND posted to its owner.
  SimDesktop(DialogWindows& poster, SimUiLog& log) : poster_(poster), log_(log) {}

  OsHandle LoadIconResource(int resourceId) override;
  void DestroyIcon(OsHandle icon) override;
  bool NotifyIcon(uint32_t message, const NotifyIconData& data) override;
  void SetWindowIcon(OsHandle window, bool big, OsHandle icon) override;

  OsHandle CreatePopupMenu() override;
  bool AppendItem(OsHandle menu, uint32_t flags, uint32_t id, const char* text) override;
  void CheckItem(OsHandle menu, uint32_t id, uint32_t flags) override;
  void TrackPopupMenu(OsHandle menu, uint32_t flags, ScreenPoint at, OsHandle owner) override;
  void DestroyMenu(OsHandle menu) override;
  OsHandle SystemMenu(OsHandle window) override;

  ScreenPoint Position() override { return cursor_; }
  void BeginWaitCursor() override { log_.Add("BeginWaitCursor"); }
  void EndWaitCursor() override { log_.Add("EndWaitCursor"); }

  int RunDialog(int templateId, OsHandle owner, std::span<const ControlText> texts) override;

  // The user's side.
  void ChooseInNextMenu(uint32_t id) { choices_.push_back(id); }
  void FailMenuCreation(bool fail) { failMenus_ = fail; }
  void AnswerNextDialog(int button) { answers_.push_back(button); }
  void MoveCursor(ScreenPoint at) { cursor_ = at; }

  // What the program showed.
  const std::optional<SimTrayIcon>& TrayIcon() const { return tray_; }
  const std::vector<SimMenu>& TrackedMenus() const { return tracked_; }
  size_t LiveMenus() const { return menus_.size(); }
  size_t LiveIcons() const { return icons_.size(); }
  const std::vector<SimDialogRun>& Dialogs() const { return dialogs_; }
  // The items the program added to a window's system menu.
  std::vector<SimMenuItem> SystemMenuItems(OsHandle window) const;
  // The resource id of the icon a window shows, 0 when none.
  int WindowIcon(OsHandle window, bool big) const;

 private:
  DialogWindows& poster_;
  SimUiLog& log_;
  std::map<OsHandle, int> icons_;  // handle -> resource id
  std::optional<SimTrayIcon> tray_;
  std::map<OsHandle, SimMenu> menus_;
  // Window -> its system menu, which lives as long as the window.
  std::map<OsHandle, OsHandle> systemMenus_;
  std::map<OsHandle, SimMenu> systemMenuItems_;
  std::map<std::pair<OsHandle, bool>, int> windowIcons_;
  OsHandle nextHandle_ = 0x7000;
  std::vector<SimMenu> tracked_;
  std::deque<uint32_t> choices_;
  bool failMenus_ = false;
  ScreenPoint cursor_{1200, 780};
  std::deque<int> answers_;
  std::vector<SimDialogRun> dialogs_;
};

// Named mutexes shared by the simulated processes of one session.
class SimNamedMutexes final : public NamedMutexes {
 public:
  OsHandle CreateNamedMutex(const char* name, bool initialOwner, bool& alreadyExists) override;
  void CloseMutex(OsHandle mutex) override;
  size_t OpenHandles() const { return handles_.size(); }

 private:
  std::map<OsHandle, std::string> handles_;
  OsHandle nextHandle_ = 0x9000;
};

}  // namespace vexa::sim
