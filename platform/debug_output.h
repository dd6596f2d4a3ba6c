#pragma once

#include <string_view>

namespace vexa {

// Lines for an attached debugger or debug viewer (OutputDebugStringA).
class DebugOutput {
 public:
  virtual ~DebugOutput() = default;
  virtual void Output(std::string_view text) = 0;
};

}  // namespace vexa
