#include "platform/sim/sim_text_log.h"

namespace vexa::sim {

void SimTextLog::Write(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.emplace_back(text);
}

std::string SimTextLog::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (const std::string& entry : entries_) text += entry;
  return text;
}

void SimTextLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace vexa::sim
