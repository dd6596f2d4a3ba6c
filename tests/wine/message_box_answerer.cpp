/*
 * A background thread polls every 20 ms for visible dialog windows of this process. For each one
 * that already has a Button child, it records the title, the static text and the button's caption,
 * then posts a click to that button. The answered_ vector gathers these records for Answered(),
 * and pressed_ remembers boxes already clicked so that a box still closing is not recorded twice.
 * Both vectors are guarded by mutex_. The destructor sets stop_ and joins the thread.
 */
#include "message_box_answerer.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box

// A 64-byte buffer holds class names such as "#32770" and "Button"; longer ones are cut.
std::string ClassName(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof(name));
  return name;
}

std::string WindowText(HWND window) {
  char text[512] = {};
  GetWindowTextA(window, text, sizeof(text));
  return text;
}

// Keeps visible windows of this process with the dialog class "#32770", the class of message
// boxes; returning TRUE lets the enumeration go on.
BOOL CALLBACK CollectDialog(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassName(window) == "#32770") {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

// Returns FALSE at the first Button child to stop the enumeration; found stays nullptr when there
// is none yet.
BOOL CALLBACK FindFirstButton(HWND child, LPARAM found) {
  if (ClassName(child) != "Button") return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer() : watcher_([this] { Watch(); }) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  stop_ = true;
  watcher_.join();
}

// Returns a copy taken under the lock, so the caller can read it while the watcher keeps
// appending.
std::vector<AnsweredBox> MessageBoxAnswerer::Answered() {
  std::lock_guard<std::mutex> lock(mutex_);
  return answered_;
}

void MessageBoxAnswerer::Watch() {
  while (!stop_) {
    std::vector<HWND> dialogs;
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&dialogs));
    for (HWND box : dialogs) Answer(box);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Handles of closed boxes are dropped, so a handle later reused by a new box is not skipped
      // as already pressed.
      std::erase_if(pressed_, [](HWND box) { return !IsWindow(box); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void MessageBoxAnswerer::Answer(HWND box) {
  HWND button = nullptr;
  EnumChildWindows(box, FindFirstButton, reinterpret_cast<LPARAM>(&button));
  if (button == nullptr) return;  // still being built
  std::lock_guard<std::mutex> lock(mutex_);
  // A pressed box may take a moment to close; press each one once.
  if (std::find(pressed_.begin(), pressed_.end(), box) != pressed_.end()) return;
  char text[512] = {};
  GetDlgItemTextA(box, kMessageTextId, text, sizeof(text));
  answered_.push_back({WindowText(box), text, WindowText(button)});
  pressed_.push_back(box);
  // Posting queues the click and returns at once, so the watcher does not wait on the thread that
  // owns the box.
  PostMessageA(button, BM_CLICK, 0, 0);
}
