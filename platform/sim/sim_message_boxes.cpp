#include "platform/sim/sim_message_boxes.h"

namespace vexa::sim {

int SimMessageBoxes::ShowMessage(const char* text, const char* title, uint32_t style) {
  shown_.push_back({text, title != nullptr ? title : "Error", style});
  // A copy: the action may show boxes of its own.
  if (whileShown_) whileShown_(ShownMessage(shown_.back()));
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return (style & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

}  // namespace vexa::sim
