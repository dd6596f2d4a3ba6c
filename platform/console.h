#pragma once

#include <string_view>

namespace vexa {

// The program's standard output: diagnostic lines that the driver check may
// redirect to a log file. Callers format with FormatText.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
};

// Sending the program's standard output to a file from now on.
class ConsoleRedirect {
 public:
  virtual ~ConsoleRedirect() = default;
  // freopen(fileName, "w", stdout): the file is created or truncated; false on failure.
  virtual bool RedirectToFile(const char* fileName) = 0;
};

}  // namespace vexa
