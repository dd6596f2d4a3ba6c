#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dialog_loop.h"
#include "platform/dialog_windows.h"
#include "platform/sim/sim_windows.h"

namespace vexa::sim {

// What the program did on the simulated screen, one line a call, in order.
class SimUiLog {
 public:
  void Add(std::string line);
  std::vector<std::string> Lines() const;
  // The lines that start with prefix.
  std::vector<std::string> Matching(const std::string& prefix) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The main dialog on the simulated screen and its modal loop, run from a
// script: messages the user or the system send, things that happen on the PC
// meanwhile, and waits for what the program's own workers post. The loop also
// answers the messages other threads send to the dialog (SimWindows) and
// handles posted ones between the steps. It ends when the program ends its
// process or the script runs out.
class SimDialogWindow final : public DialogLoop, public DialogWindows {
 public:
  SimDialogWindow(SimWindows& windows, SimUiLog& log) : windows_(windows), log_(log) {}

  // The script.
  void Deliver(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void Do(std::function<void()> action);
  // Keeps handling what other threads send and post until condition holds
  // (logs "timed out" after 20 s).
  void PumpUntil(std::function<bool()> condition);
  // Keeps handling them until the program ends its process, however long
  // that takes: the dialog of a program run until its user ends it.
  void RunUntilEnded();

  intptr_t RunModal(int templateId, DialogProcedure& procedure) override;
  void EndProcess(int exitCode) override;

  void ShowWindow(OsHandle window, int command) override;
  bool IsWindowVisible(OsHandle window) override;
  void SetForegroundWindow(OsHandle window) override;
  void EnableControl(OsHandle dialog, int controlId, bool enable) override;
  void SetControlText(OsHandle dialog, int controlId, const char* text) override;
  bool PostToWindow(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  std::string LoadResourceString(int stringId) override;
  // The program's string table, as its resource script gives it.
  std::map<int, std::string>& StringTable() { return strings_; }

  OsHandle Window() const { return window_.load(); }
  // Whether the dialog got through its start and was shown; any thread may ask.
  bool Shown() const { return shown_.load(); }
  bool Visible() const { return visible_; }
  std::optional<bool> Enabled(int controlId) const;
  std::string ControlText(int controlId) const;
  // How often the process was ended, and the last exit code.
  int EndCount() const { return endCount_; }
  std::optional<int> ExitCode() const { return exitCode_; }
  // Whether every end came from the thread that runs the dialog.
  bool EndedOnDialogThread() const { return endedElsewhere_ == 0; }
  // Messages the program handed on to the default processing.
  const std::vector<SimMessage>& DefaultProcessed() const { return defaultProcessed_; }
  // How many messages of this kind the dialog was given.
  int HandledCount(uint32_t message) const;
  // What the dialog answered to the last message of this kind it handled itself.
  std::optional<intptr_t> LastResult(uint32_t message) const;
  bool ScriptDone() const { return script_.empty(); }

 private:
  intptr_t Dispatch(DialogProcedure& procedure, const SimMessage& message);
  // Handles what waits until condition holds or the process ends; false when the deadline passed first.
  bool Pump(DialogProcedure& procedure, const std::function<bool()>& condition,
            std::optional<std::chrono::steady_clock::time_point> deadline);
  // Answers sent messages and handles posted ones until none waits.
  void HandleWaiting(DialogProcedure& procedure);

  SimWindows& windows_;
  SimUiLog& log_;
  std::deque<std::function<void(DialogProcedure&)>> script_;
  std::atomic<OsHandle> window_{kInvalidHandle};
  std::atomic<bool> shown_{false};
  bool open_ = false;  // guarded by mutex_, like the queue
  bool visible_ = false;
  std::atomic<bool> ended_{false};
  std::atomic<int> endCount_{0};
  std::atomic<int> endedElsewhere_{0};
  std::thread::id loopThread_;
  std::optional<int> exitCode_;
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<SimMessage> queue_;
  std::map<int, bool> enabled_;
  std::map<int, std::string> texts_;
  std::map<int, std::string> strings_{{101, "About Vexa Display"}};
  std::vector<SimMessage> defaultProcessed_;
  std::map<uint32_t, int> handledCounts_;
  std::map<uint32_t, intptr_t> lastResults_;
};

}  // namespace vexa::sim
