/*
 * Starts a program as a child process with standard input from /dev/null and its output and error
 * streams through pipes, optionally without the file override, and reads both streams on a
 * gatherer thread. That thread appends to two strings under `mutex_` and wakes `grown_` after each
 * poll round; WaitForOutput waits on it. WaitExit reaps the child with a bounded poll, kills it on
 * timeout and joins the gatherer so the captured text is complete. The destructor kills and reaps
 * a child that has not yet been reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "bed_client.h"

extern char** environ;

namespace vexa::bed {
namespace {

// Keeps each inherited NAME=value whose name is not in `changes`, then appends the changes that
// have a value, so {"DISPLAY": nullopt} only drops DISPLAY.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (changes.count(text.substr(0, text.find('='))) == 0) merged.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) merged.push_back(name + "=" + *value);
  }
  return merged;
}

// The pointers point into `texts`, which must outlive them unchanged; the final null ends the
// array as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

// The next search starts one past each match, so overlaps count: "aa" occurs twice in "aaa". An
// empty `text` counts 0.
size_t Occurrences(const std::string& haystack, const std::string& text) {
  size_t count = 0;
  for (size_t at = haystack.find(text); !text.empty() && at != std::string::npos; at = haystack.find(text, at + 1)) {
    ++count;
  }
  return count;
}

ChildProcess::ChildProcess(const std::string& program, const ChildOptions& options) {
  // Everything the child needs is made before the fork: between fork and
  // exec a threaded process may only make system calls.
  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> environment = MergedEnvironment(options.environment);
  const std::vector<char*> argv = Pointers(arguments);
  const std::vector<char*> envp = Pointers(environment);
  std::array<int, 2> out{-1, -1};
  std::array<int, 2> err{-1, -1};
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // On any failure every opened descriptor is closed, and `pid_` stays -1, so Started() is false.
  if (input < 0 || ::pipe2(out.data(), O_CLOEXEC) != 0 || ::pipe2(err.data(), O_CLOEXEC) != 0) {
    for (const int fd : {input, out[0], out[1], err[0], err[1]}) {
      if (fd >= 0) ::close(fd);
    }
    return;
  }
  // Between fork and exec the child clears the inherited signal mask, points descriptors 0, 1 and
  // 2 at /dev/null and the pipes, and optionally drops the override. It exits with 126 if that
  // setup fails and with 127 if execve fails.
  pid_ = ::fork();
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(input, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(126);
    if (options.withoutFileOverride && !DropFileOverride()) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  // The parent drops its copies of the write ends, so the reads see end of file once the child and
  // its descendants close theirs.
  for (const int fd : {input, out[1], err[1]}) ::close(fd);
  if (pid_ < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return;
  }
  gatherer_ = std::thread([this, outFd = out[0], errFd = err[0]] { Gather(outFd, errFd); });
}

// Only a child not yet reaped is killed, and it is reaped at once so no zombie remains. Its pipes
// then close, which lets the gatherer join.
ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (gatherer_.joinable()) gatherer_.join();
}

// A failed poll is simply retried. A read of 0 bytes or an error closes that stream, and the loop
// ends when both are closed.
void ChildProcess::Gather(int outFd, int errFd) {
  std::array<pollfd, 2> fds{pollfd{outFd, POLLIN, 0}, pollfd{errFd, POLLIN, 0}};
  std::array<std::string*, 2> into{&output_, &errors_};
  int open = 2;
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t length = ::read(fds[i].fd, buffer, sizeof buffer);
      if (length > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        into[i]->append(buffer, static_cast<size_t>(length));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;  // poll skips it from now on
        --open;
      }
    }
    grown_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  grown_.notify_all();
}

std::string ChildProcess::Output() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return output_;
}

std::string ChildProcess::Errors() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return errors_;
}

// The wait ends early once both streams have closed; the count is checked again afterwards, so a
// program that ended without the text yields false.
bool ChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit, size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return grown_.wait_for(lock, limit, [&] { return Occurrences(output_, text) >= count || ended_; }) &&
         Occurrences(output_, text) >= count;
}

void ChildProcess::Signal(int signal) const {
  if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

// The child is polled with WNOHANG for up to `limit`; on timeout it is killed and reaped and
// nullopt is returned. The saved status answers any later call without waiting again.
std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  if (!status_) {
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, limit);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    status_ = status;
    if (!ended) return std::nullopt;
  }
  // Its output is whole once it has gone.
  if (gatherer_.joinable()) gatherer_.join();
  // A child ended by a signal has no exit code, so nullopt.
  return WIFEXITED(*status_) ? std::optional<int>(WEXITSTATUS(*status_)) : std::nullopt;
}

}  // namespace vexa::bed
