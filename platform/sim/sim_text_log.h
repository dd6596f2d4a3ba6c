#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/debug_output.h"

namespace vexa::sim {

// Standard output or debugger output of the simulated PC: every piece of text
// written, in order, for tests to read back.
class SimTextLog final : public Console, public DebugOutput {
 public:
  void Write(std::string_view text) override;
  void Output(std::string_view text) override { Write(text); }

  std::string Text() const;
  bool Contains(std::string_view text) const { return Text().find(text) != std::string::npos; }
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace vexa::sim
