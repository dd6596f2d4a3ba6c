#pragma once

#include "platform/console.h"
#include "platform/debug_output.h"

namespace vexa::win32 {

// The C runtime's standard output, which the driver check may redirect.
class StdoutConsole final : public Console {
 public:
  void Write(std::string_view text) override;
};

class StdoutRedirect final : public ConsoleRedirect {
 public:
  bool RedirectToFile(const char* fileName) override;
};

class DebuggerOutput final : public DebugOutput {
 public:
  void Output(std::string_view text) override;
};

}  // namespace vexa::win32
