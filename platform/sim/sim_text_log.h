#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/files.h"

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
  // From now on every piece of text also goes to the sink.
  void SetSink(std::function<void(std::string_view)> sink);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  std::function<void(std::string_view)> sink_;
};

// Standard output sent to a file of the simulated disks, in text mode (LF
// written as CR LF); the log keeps its copy.
class SimConsoleRedirect final : public ConsoleRedirect {
 public:
  SimConsoleRedirect(SimTextLog& console, Files& files) : console_(console), files_(files) {}
  ~SimConsoleRedirect() override;

  bool RedirectToFile(const char* fileName) override;

 private:
  SimTextLog& console_;
  Files& files_;
};

}  // namespace vexa::sim
