// A program the tests start and watch: its output gathered as it comes, its
// signals, its exit, each wait bounded so a hung program fails the test
// instead of hanging it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vexa::bed {

struct ChildOptions {
  std::vector<std::string> arguments;
  // Set (or, with nullopt, removed) on top of this process's environment.
  std::map<std::string, std::optional<std::string>> environment;
  // Started without the right to override file permissions, as an ordinary
  // user is (we run as root).
  bool withoutFileOverride = false;
};

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const ChildOptions& options);
  // Kills the program if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  std::string Output() const;  // standard output so far
  std::string Errors() const;  // standard error so far
  // Whether standard output holds `text` once, or `count` times, within the limit.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit, size_t count = 1);
  void Signal(int signal) const;
  // The exit code once it ended; nothing when it did not end within the
  // limit (it is killed then) or ended by a signal.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);

 private:
  void Gather(int outFd, int errFd);

  pid_t pid_ = -1;
  mutable std::mutex mutex_;
  std::condition_variable grown_;
  std::string output_;
  std::string errors_;
  bool ended_ = false;  // both streams closed
  std::optional<int> status_;
  std::thread gatherer_;
};

// Times `text` occurs in `haystack`.
size_t Occurrences(const std::string& haystack, const std::string& text);

}  // namespace vexa::bed
