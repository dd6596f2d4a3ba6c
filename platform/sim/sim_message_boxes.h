#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace vexa::sim {

struct ShownMessage {
  std::string text;
  std::string title;
  uint32_t style = 0;
};

// The user in front of the simulated PC: reads each box and presses its first
// button.
class SimMessageBoxes final : public MessageBoxes {
 public:
  int ShowMessage(const char* text, const char* title, uint32_t style) override;

  const std::vector<ShownMessage>& Shown() const { return shown_; }

 private:
  std::vector<ShownMessage> shown_;
};

}  // namespace vexa::sim
