/*
 * Simulates icons, the tray, popup and system menus and modal dialogs, recording what the program
 * does and answering from queues the test fills. One counter hands out every icon and menu handle,
 * so handles never collide or repeat. Tracked menus and run dialogs are copied into lists. Each
 * tracking takes one queued choice and posts it through the DialogWindows port, and each dialog
 * takes one queued answer. Named mutexes are matched by name among the handles still open.
 */
#include "platform/sim/sim_desktop.h"

#include <algorithm>

#include "platform/message_box.h"
#include "platform/text_format.h"

namespace vexa::sim {

namespace {
// The value of WM_COMMAND, which a menu choice is posted as.
constexpr uint32_t kWmCommand = 0x0111;
// Indexed by the NIM message for the log; any message past delete logs as "?".
const char* kNotifyNames[] = {"add", "modify", "delete"};
}  // namespace

OsHandle SimDesktop::LoadIconResource(int resourceId) {
  const OsHandle icon = nextHandle_++;
  icons_[icon] = resourceId;
  log_.Add(FormatText("LoadIcon %d", resourceId));
  return icon;
}

void SimDesktop::DestroyIcon(OsHandle icon) {
  const auto found = icons_.find(icon);
  // Only a known handle is erased, so a second destroy of the same handle logs "DestroyIcon
  // unknown".
  log_.Add(found != icons_.end() ? FormatText("DestroyIcon %d", found->second) : "DestroyIcon unknown");
  if (found != icons_.end()) icons_.erase(found);
}

bool SimDesktop::NotifyIcon(uint32_t message, const NotifyIconData& data) {
  const auto icon = icons_.find(data.icon);
  // An unknown icon handle records resource 0.
  const int resource = icon != icons_.end() ? icon->second : 0;
  log_.Add(FormatText("NotifyIcon %s icon=%d flags=%u tip=%s", message <= kNimDelete ? kNotifyNames[message] : "?",
                      resource, data.flags, data.tip.data()));
  switch (message) {
    case kNimAdd:
      // A second add while an icon is shown fails, as does a modify or delete when none is shown.
      if (tray_.has_value()) return false;
      tray_ = SimTrayIcon{data, resource};
      return true;
    case kNimModify:
      if (!tray_.has_value()) return false;
      // Without kNifIcon the old resource stays, while the rest of data is replaced whole.
      if ((data.flags & kNifIcon) != 0) tray_->iconResource = resource;
      tray_->data = data;
      return true;
    case kNimDelete:
      if (!tray_.has_value()) return false;
      tray_.reset();
      return true;
    default:
      return false;
  }
}

void SimDesktop::SetWindowIcon(OsHandle window, bool big, OsHandle icon) {
  const auto found = icons_.find(icon);
  const int resource = found != icons_.end() ? found->second : 0;
  windowIcons_[{window, big}] = resource;
  log_.Add(FormatText("SetWindowIcon %s %d", big ? "big" : "small", resource));
}

int SimDesktop::WindowIcon(OsHandle window, bool big) const {
  const auto found = windowIcons_.find({window, big});
  return found == windowIcons_.end() ? 0 : found->second;
}

// The menu is made on first request and kept per window, so repeated calls hand back the same
// menu.
OsHandle SimDesktop::SystemMenu(OsHandle window) {
  const auto found = systemMenus_.find(window);
  if (found != systemMenus_.end()) return found->second;
  const OsHandle menu = nextHandle_++;
  systemMenus_[window] = menu;
  systemMenuItems_[menu] = {};
  return menu;
}

std::vector<SimMenuItem> SimDesktop::SystemMenuItems(OsHandle window) const {
  const auto menu = systemMenus_.find(window);
  return menu == systemMenus_.end() ? std::vector<SimMenuItem>{} : systemMenuItems_.at(menu->second).items;
}

OsHandle SimDesktop::CreatePopupMenu() {
  log_.Add(failMenus_ ? "CreatePopupMenu failed" : "CreatePopupMenu");
  if (failMenus_) return kInvalidHandle;
  const OsHandle menu = nextHandle_++;
  menus_[menu] = {};
  return menu;
}

bool SimDesktop::AppendItem(OsHandle menu, uint32_t flags, uint32_t id, const char* text) {
  auto found = menus_.find(menu);
  SimMenu* target = found != menus_.end() ? &found->second : nullptr;
  if (target == nullptr) {
    // Handles that are not popups fall back to the system menus, so items can be added there too;
    // unknown handles fail.
    const auto system = systemMenuItems_.find(menu);
    if (system == systemMenuItems_.end()) return false;
    target = &system->second;
  }
  target->items.push_back({flags, id, text != nullptr ? text : ""});
  return true;
}

void SimDesktop::CheckItem(OsHandle menu, uint32_t id, uint32_t flags) {
  const auto found = menus_.find(menu);
  // Only by-command checks of popup menus are recorded, and only the last checked id. A call
  // without kMfChecked leaves the recorded id as it was.
  if (found == menus_.end() || (flags & kMfByPosition) != 0) return;
  if ((flags & kMfChecked) != 0) found->second.checked = id;
}

void SimDesktop::TrackPopupMenu(OsHandle menu, uint32_t flags, ScreenPoint at, OsHandle owner) {
  const auto found = menus_.find(menu);
  if (found == menus_.end()) return;
  // This is a copy, so later changes to the menu don't alter what was tracked.
  SimMenu shown = found->second;
  shown.at = at;
  shown.trackFlags = flags;
  tracked_.push_back(shown);
  log_.Add(FormatText("TrackPopupMenu %d,%d", at.x, at.y));
  if (choices_.empty()) return;
  // The choice is used up by this tracking even when the menu doesn't offer it. A grayed item, a
  // separator or an id not in the menu posts nothing.
  const uint32_t chosen = choices_.front();
  choices_.pop_front();
  const bool offered = std::any_of(shown.items.begin(), shown.items.end(), [&](const SimMenuItem& item) {
    return item.id == chosen && (item.flags & (kMfGrayed | kMfSeparator)) == 0;
  });
  // The chosen id goes as wParam, with lParam 0.
  if (offered) poster_.PostToWindow(owner, kWmCommand, chosen, 0);
}

void SimDesktop::DestroyMenu(OsHandle menu) {
  log_.Add("DestroyMenu");
  // System menus live in another map and are not removed by this.
  menus_.erase(menu);
}

int SimDesktop::RunDialog(int templateId, OsHandle owner, std::span<const ControlText> texts) {
  SimDialogRun run{templateId, owner, {}};
  // A null text is recorded as empty, and a control id given twice keeps the later text.
  for (const ControlText& text : texts) run.texts[text.controlId] = text.text != nullptr ? text.text : "";
  dialogs_.push_back(run);
  log_.Add(FormatText("RunDialog %d", templateId));
  // With no answer queued, the dialog closes as if cancelled.
  if (answers_.empty()) return kIdCancel;
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

OsHandle SimNamedMutexes::CreateNamedMutex(const char* name, bool /*initialOwner*/, bool& alreadyExists) {
  // The name counts as existing when any still-open handle has it. Every call still gets its own
  // new handle, and the name is free again only once all of those handles are closed.
  alreadyExists = std::any_of(handles_.begin(), handles_.end(), [&](const auto& open) { return open.second == name; });
  const OsHandle mutex = nextHandle_++;
  handles_[mutex] = name;
  return mutex;
}

void SimNamedMutexes::CloseMutex(OsHandle mutex) { handles_.erase(mutex); }

}  // namespace vexa::sim
