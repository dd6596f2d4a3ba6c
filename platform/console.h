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

}  // namespace vexa
