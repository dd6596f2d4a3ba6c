#pragma once

#include <cstdio>

#include "platform/console.h"
#include "platform/debug_output.h"

namespace vexa {

// The engine's console and debugger lines on a stream of the program's
// choice (standard error when asked to be verbose), or nowhere.
class StreamOutput final : public Console, public DebugOutput {
 public:
  explicit StreamOutput(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override;
  void Output(std::string_view text) override { Write(text); }

 private:
  std::FILE* stream_;  // null: the lines are dropped
};

}  // namespace vexa
