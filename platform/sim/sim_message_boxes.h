#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_box.h"
#include "platform/reboot_prompt.h"

namespace vexa::sim {

struct ShownMessage {
  std::string text;
  std::string title;
  uint32_t style = 0;
};

// The user in front of the simulated PC: reads each box and presses the
// answer queued for it, else its first button. A box without a title of its
// own is recorded with Windows' default title "Error".
class SimMessageBoxes final : public MessageBoxes {
 public:
  int ShowMessage(const char* text, const char* title, uint32_t style) override;

  const std::vector<ShownMessage>& Shown() const { return shown_; }
  void QueueAnswer(int button) { answers_.push_back(button); }
  // Something the user does while a box is up (plugs a device in, ...).
  void WhileShown(std::function<void(const ShownMessage&)> action) { whileShown_ = std::move(action); }

 private:
  std::vector<ShownMessage> shown_;
  std::function<void(const ShownMessage&)> whileShown_;
  std::deque<int> answers_;
};

// The user's answer to the reboot prompt.
class SimRebootPrompt final : public RebootPrompt {
 public:
  int Ask() override {
    ++asked;
    return answer;
  }

  int answer = kIdOk;
  int asked = 0;
};

}  // namespace vexa::sim
