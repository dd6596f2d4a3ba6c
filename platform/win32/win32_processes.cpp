/*
 * Starts child processes suspended through CreateProcessA and wraps each in an object that holds
 * its process and thread handles. A piped child shares one anonymous pipe for its standard input,
 * output and error. A detached one inherits nothing. Each child runs only after Resume; the piped
 * object then lets the caller drain output without blocking and wait for the end while input still
 * arrives. Also sets this process's priority and reads its path, an environment variable or a
 * short path through ReadFittingText.
 */
#include "platform/win32/win32_processes.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/win32/win32_fitting_text.h"
#include "platform/win32/win32_handle.h"

namespace vexa::win32 {
namespace {

// The records the 32-bit product passes; a 64-bit build has its own.
static_assert(sizeof(void*) == 8 || sizeof(STARTUPINFOA) == 68);
static_assert(sizeof(void*) == 8 || sizeof(SECURITY_ATTRIBUTES) == 12);

constexpr size_t kPathCapacity = MAX_PATH;

// The two handles CreateProcessA returns, kept together so they live as long as the wrapper that
// receives them.
struct StartedProcess {
  OwnedHandle process;
  OwnedHandle thread;
};

// CreateProcessA with no application name, suspended. The call may write
// into the command line, so it gets a copy.
std::optional<StartedProcess> CreateSuspended(const char* commandLine, STARTUPINFOA& startup, bool inherit,
                                              uint32_t& error) {
  std::string line(commandLine);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit ? TRUE : FALSE, CREATE_SUSPENDED, nullptr,
                        nullptr, &startup, &info)) {
    error = ::GetLastError();
    return std::nullopt;
  }
  return StartedProcess{OwnedHandle(info.hProcess), OwnedHandle(info.hThread)};
}

class Win32PipedProcess final : public PipedProcess {
 public:
  Win32PipedProcess(OwnedHandle readEnd, OwnedHandle writeEnd, StartedProcess started)
      : readEnd_(std::move(readEnd)), writeEnd_(std::move(writeEnd)), started_(std::move(started)) {}

  void Resume() override { ::ResumeThread(started_.thread.Get()); }

  // Only what the pipe holds now is read: a read of more would block, and
  // forever once the command has ended, since this process keeps the write
  // end open as well.
  void DrainOutput(std::string& output) override {
    DWORD available = 0;
    // PeekNamedPipe reports how many bytes are buffered without removing them; if it fails,
    // nothing is appended.
    if (!::PeekNamedPipe(readEnd_.Get(), nullptr, 0, nullptr, &available, nullptr)) return;
    std::array<char, 4096> chunk;
    while (available > 0) {
      DWORD read = 0;
      // At most one chunk per read; e.g. 10000 available bytes are read as 4096, 4096 and 1808.
      const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(chunk.size()));
      // A failed or empty read ends the drain and keeps what was appended so far.
      if (!::ReadFile(readEnd_.Get(), chunk.data(), wanted, &read, nullptr) || read == 0) return;
      output.append(chunk.data(), read);
      available -= read;
    }
  }

  bool WaitForEnd(uint32_t milliseconds) override {
    HANDLE process = started_.process.Get();
    ::MsgWaitForMultipleObjectsEx(1, &process, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // A process that can't be waited on counts as ended, or the caller would
    // wait for it forever.
    return ::WaitForSingleObject(process, 0) != WAIT_TIMEOUT;
  }

 private:
  OwnedHandle readEnd_;
  OwnedHandle writeEnd_;
  StartedProcess started_;
};

class Win32DetachedProcess final : public DetachedProcess {
 public:
  explicit Win32DetachedProcess(StartedProcess started) : started_(std::move(started)) {}

  bool SetPriority(uint32_t priorityClass) override {
    return ::SetPriorityClass(started_.process.Get(), priorityClass) != FALSE;
  }
  void Resume() override { ::ResumeThread(started_.thread.Get()); }

 private:
  StartedProcess started_;
};

}  // namespace

std::unique_ptr<PipedProcess> Win32Processes::StartPiped(const char* commandLine, uint32_t& error) {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  // Inheritable, so both ends reach the child when it is created with inheritance on.
  inheritable.bInheritHandle = TRUE;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
    error = ::GetLastError();
    return nullptr;
  }
  // Wrapped before process creation, so the wrapper holds both ends on every path that follows,
  // including the failure return.
  OwnedHandle ownedRead(readEnd);
  OwnedHandle ownedWrite(writeEnd);
  STARTUPINFOA startup{};
  ::GetStartupInfoA(&startup);
  // The child's input comes from the read end, and its output and error both go into the write
  // end.
  startup.hStdInput = readEnd;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  // Together with STARTF_USESHOWWINDOW, keeps the child's window hidden.
  startup.wShowWindow = SW_HIDE;
  std::optional<StartedProcess> started = CreateSuspended(commandLine, startup, true, error);
  if (!started) return nullptr;
  return std::make_unique<Win32PipedProcess>(std::move(ownedRead), std::move(ownedWrite), std::move(*started));
}

std::unique_ptr<DetachedProcess> Win32Processes::StartDetached(const char* commandLine, uint32_t& error) {
  STARTUPINFOA startup{};
  // Only cb and the hidden window are set; every other field stays zero.
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  // No inheritance, so none of this process's inheritable handles reach the child.
  std::optional<StartedProcess> started = CreateSuspended(commandLine, startup, false, error);
  if (!started) return nullptr;
  return std::make_unique<Win32DetachedProcess>(std::move(*started));
}

bool Win32Processes::SetOwnPriority(uint32_t priorityClass) {
  return ::SetPriorityClass(::GetCurrentProcess(), priorityClass) != FALSE;
}

bool Win32Processes::OwnProgramPath(std::string& path) {
  // A null module makes GetModuleFileNameA give this executable's full path.
  return ReadFittingText<kPathCapacity>(path, [](char* buffer, DWORD size) { return ::GetModuleFileNameA(nullptr, buffer, size); });
}

bool Win32Processes::EnvironmentVariable(const char* name, std::string& value) {
  return ReadFittingText<kPathCapacity>(value, [name](char* buffer, DWORD size) { return ::GetEnvironmentVariableA(name, buffer, size); });
}

bool Win32Processes::ShortPathName(const char* path, std::string& shortPath) {
  return ReadFittingText<kPathCapacity>(shortPath, [path](char* buffer, DWORD size) { return ::GetShortPathNameA(path, buffer, size); });
}

}  // namespace vexa::win32
