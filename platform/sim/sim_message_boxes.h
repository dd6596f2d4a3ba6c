#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace vexa::sim {

struct ShownMessage {
  std::string text;
  std::string title;
  uint32_t style = 0;
};

// The user in front of the simulated PC: reads each box and answers from a
// script, or with the box's first button when the script has run out.
class SimMessageBoxes final : public MessageBoxes {
 public:
  int ShowMessage(const char* text, const char* title, uint32_t style) override;

  void ScriptAnswer(int button) { script_.push_back(button); }
  const std::vector<ShownMessage>& Shown() const { return shown_; }

 private:
  std::deque<int> script_;
  std::vector<ShownMessage> shown_;
};

}  // namespace vexa::sim
