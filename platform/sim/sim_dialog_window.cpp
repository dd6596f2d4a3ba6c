/*
 * Runs a simulated modal dialog from a queued script and logs what the program does to it. Steps
 * are queued with Deliver, Do, PumpUntil and RunUntilEnded, then RunModal alternates between
 * draining waiting messages and running the next step on its own thread. Other threads reach the
 * dialog through PostToWindow, which fills queue_ under mutex_, and through messages sent via
 * SimWindows. Both kinds are handled only on the loop thread, in HandleWaiting. EndProcess sets
 * ended_, which stops the loop and makes Dispatch ignore anything that follows.
 */
#include "platform/sim/sim_dialog_window.h"

#include <chrono>

#include "platform/text_format.h"

namespace vexa::sim {

void SimUiLog::Add(std::string line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> SimUiLog::Lines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

// Filters the copy Lines returns, so the log's lock is not held while matching.
std::vector<std::string> SimUiLog::Matching(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : Lines()) {
    if (line.starts_with(prefix)) found.push_back(line);
  }
  return found;
}

// The step runs later on RunModal's thread and goes through Dispatch like any other message.
void SimDialogWindow::Deliver(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  script_.push_back([this, message, wParam, lParam](DialogProcedure& procedure) {
    Dispatch(procedure, {window_, message, wParam, lParam});
  });
}

void SimDialogWindow::Do(std::function<void()> action) {
  script_.push_back([action = std::move(action)](DialogProcedure&) { action(); });
}

void SimDialogWindow::PumpUntil(std::function<bool()> condition) {
  script_.push_back([this, condition = std::move(condition)](DialogProcedure& procedure) {
    // The deadline is fixed when the step starts, not when it is queued. On timeout the script
    // just moves on to its next step.
    if (!Pump(procedure, condition, std::chrono::steady_clock::now() + std::chrono::seconds(20))) {
      log_.Add("timed out");
    }
  });
}

void SimDialogWindow::RunUntilEnded() {
  // The condition never holds, so only ended_ stops this pump, and without a deadline it may wait
  // indefinitely.
  script_.push_back([this](DialogProcedure& procedure) { Pump(procedure, [] { return false; }, std::nullopt); });
}

bool SimDialogWindow::Pump(DialogProcedure& procedure, const std::function<bool()>& condition,
                           std::optional<std::chrono::steady_clock::time_point> deadline) {
  for (;;) {
    HandleWaiting(procedure);
    if (ended_ || condition()) return true;
    if (deadline.has_value() && std::chrono::steady_clock::now() >= *deadline) return false;
    // Messages sent from other threads wake nobody here, hence the short wait.
    std::unique_lock<std::mutex> lock(mutex_);
    // A post wakes the wait early; the predicate guards against spurious wakeups.
    posted_.wait_for(lock, std::chrono::milliseconds(1), [&] { return !queue_.empty(); });
  }
}

int SimDialogWindow::HandledCount(uint32_t message) const {
  const auto found = handledCounts_.find(message);
  return found == handledCounts_.end() ? 0 : found->second;
}

intptr_t SimDialogWindow::Dispatch(DialogProcedure& procedure, const SimMessage& message) {
  // Once the process has ended its window no longer handles anything.
  if (ended_) return 0;
  // Counted before the procedure runs, so messages handed on to default processing are counted
  // too.
  ++handledCounts_[message.message];
  const std::optional<intptr_t> result = procedure.WindowProc(message.message, message.wParam, message.lParam);
  if (result.has_value()) {
    lastResults_[message.message] = *result;
    return *result;
  }
  // A nullopt answer means default processing: the message is recorded and the sender gets 0.
  defaultProcessed_.push_back(message);
  return 0;
}

void SimDialogWindow::HandleWaiting(DialogProcedure& procedure) {
  for (;;) {
    // Loops while either source yielded something, since handling one message can send or post
    // more. Returns only after a pass that found neither.
    const int sent = windows_.PumpMessages();
    std::optional<SimMessage> next;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!queue_.empty()) {
        next = queue_.front();
        queue_.pop_front();
      }
    }
    // Dispatched after the lock is released, so a procedure that posts to its own window can take
    // mutex_ again in PostToWindow.
    if (next.has_value()) Dispatch(procedure, *next);
    if (sent == 0 && !next.has_value()) return;
  }
}

intptr_t SimDialogWindow::RunModal(int templateId, DialogProcedure& procedure) {
  loopThread_ = std::this_thread::get_id();
  window_ = windows_.OpenWindow([this, &procedure](const SimMessage& message) { return Dispatch(procedure, message); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
  }
  log_.Add(FormatText("CreateDialog %d", templateId));
  // A -1 from OnCreate returns at once, before OnInitDialog, showing or any script step.
  if (procedure.OnCreate(window_) == -1) return -1;
  procedure.OnInitDialog();
  // OnInitDialog may already have ended the process; then the dialog is never shown and Shown
  // stays false.
  if (!ended_) {
    // The template is visible and centred.
    visible_ = true;
    log_.Add("ShowCentred");
    shown_ = true;
  }
  while (!ended_) {
    HandleWaiting(procedure);
    // ended_ is checked again because a message handled just now may have ended the process.
    if (ended_ || script_.empty()) break;
    auto step = std::move(script_.front());
    script_.pop_front();
    step(procedure);
  }
  // The dialog is destroyed: with the process ended or the dialog returned,
  // nothing answers its messages any more.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = false;
    // Leftover posts are dropped, and with open_ false any later PostToWindow returns false.
    queue_.clear();
  }
  windows_.CloseWindow(window_);
  return 0;
}

void SimDialogWindow::EndProcess(int exitCode) {
  ++endCount_;
  // loopThread_ is the thread that entered RunModal. Ends from any other thread make
  // EndedOnDialogThread false.
  if (std::this_thread::get_id() != loopThread_) ++endedElsewhere_;
  exitCode_ = exitCode;
  ended_ = true;
  log_.Add(FormatText("EndProcess %d", exitCode));
}

void SimDialogWindow::ShowWindow(OsHandle /*window*/, int command) {
  // Every command except hide counts as visible.
  visible_ = command != kSwHide;
  log_.Add(FormatText("ShowWindow %d", command));
}

bool SimDialogWindow::IsWindowVisible(OsHandle /*window*/) { return visible_; }

void SimDialogWindow::SetForegroundWindow(OsHandle /*window*/) { log_.Add("SetForegroundWindow"); }

void SimDialogWindow::EnableControl(OsHandle /*dialog*/, int controlId, bool enable) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_[controlId] = enable;
  }
  log_.Add(FormatText("EnableControl %d %d", controlId, enable ? 1 : 0));
}

void SimDialogWindow::SetControlText(OsHandle /*dialog*/, int controlId, const char* text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    texts_[controlId] = text != nullptr ? text : "";
  }
  log_.Add(FormatText("SetControlText %d %s", controlId, text != nullptr ? text : ""));
}

bool SimDialogWindow::PostToWindow(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Before the dialog exists and after it was destroyed no window takes it.
  if (ended_ || !open_ || window != window_) return false;
  queue_.push_back({window, message, wParam, lParam});
  posted_.notify_all();
  return true;
}

std::optional<intptr_t> SimDialogWindow::LastResult(uint32_t message) const {
  const auto found = lastResults_.find(message);
  if (found == lastResults_.end()) return std::nullopt;
  return found->second;
}

std::string SimDialogWindow::LoadResourceString(int stringId) {
  const auto found = strings_.find(stringId);
  return found == strings_.end() ? std::string() : found->second;
}

std::optional<bool> SimDialogWindow::Enabled(int controlId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = enabled_.find(controlId);
  if (found == enabled_.end()) return std::nullopt;
  return found->second;
}

std::string SimDialogWindow::ControlText(int controlId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = texts_.find(controlId);
  return found == texts_.end() ? std::string() : found->second;
}

}  // namespace vexa::sim
