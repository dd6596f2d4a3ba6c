#include "platform/sim/sim_message_boxes.h"

namespace vexa::sim {

int SimMessageBoxes::ShowMessage(const char* text, const char* title, uint32_t style) {
  shown_.push_back({text, title, style});
  return (style & 0xF) == kMbYesNo ? kIdYes : kIdOk;
}

}  // namespace vexa::sim
