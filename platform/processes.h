#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vexa {

inline constexpr uint32_t kNormalPriorityClass = 0x20;
inline constexpr uint32_t kIdlePriorityClass = 0x40;
inline constexpr uint32_t kHighPriorityClass = 0x80;

// A process started hidden and suspended whose standard input, output and
// error are the ends of one anonymous pipe. The destructor closes the
// process and thread handles and both pipe ends.
class PipedProcess {
 public:
  virtual ~PipedProcess() = default;
  // ResumeThread of its main thread.
  virtual void Resume() = 0;
  // Appends what the pipe holds right now to output (PeekNamedPipe, then
  // ReadFile of that much); never blocks.
  virtual void DrainOutput(std::string& output) = 0;
  // Waits at most `milliseconds` for the process to end, returning early
  // when a message is waiting in the calling thread's queue
  // (MsgWaitForMultipleObjectsEx with MWMO_INPUTAVAILABLE); true once it has ended.
  virtual bool WaitForEnd(uint32_t milliseconds) = 0;
};

// A process started hidden and suspended without inherited handles; it runs
// on its own after Resume. The destructor closes our handles only.
class DetachedProcess {
 public:
  virtual ~DetachedProcess() = default;
  virtual bool SetPriority(uint32_t priorityClass) = 0;  // SetPriorityClass
  virtual void Resume() = 0;                             // ResumeThread
};

// Starting programs, and what the program knows about itself.
class Processes {
 public:
  virtual ~Processes() = default;
  // CreatePipe with inheritable ends; the own start-up information
  // (GetStartupInfoA) with the standard handles on the pipe,
  // STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW and SW_HIDE; CreateProcessA
  // with no application name, inheriting handles, CREATE_SUSPENDED.
  // Null with error = GetLastError when the pipe or the process can't be made.
  virtual std::unique_ptr<PipedProcess> StartPiped(const char* commandLine, uint32_t& error) = 0;
  // A zeroed 68-byte STARTUPINFOA with STARTF_USESHOWWINDOW and SW_HIDE;
  // CreateProcessA with no application name, no inheritance, CREATE_SUSPENDED.
  // Null with error = GetLastError on failure.
  virtual std::unique_ptr<DetachedProcess> StartDetached(const char* commandLine, uint32_t& error) = 0;
  // SetPriorityClass of the own process.
  virtual bool SetOwnPriority(uint32_t priorityClass) = 0;
  // GetModuleFileNameA of the program (260 characters); false on failure or
  // when the path does not fit.
  virtual bool OwnProgramPath(std::string& path) = 0;
  // GetEnvironmentVariableA into 260 characters; false when unset or too long.
  virtual bool EnvironmentVariable(const char* name, std::string& value) = 0;
  // GetShortPathNameA into 260 characters; false on failure or when it does not fit.
  virtual bool ShortPathName(const char* path, std::string& shortPath) = 0;
};

// The calling thread's message queue.
class ThreadMessages {
 public:
  virtual ~ThreadMessages() = default;
  // PeekMessageA(PM_REMOVE), TranslateMessage, DispatchMessageA of one
  // waiting message; false when none was waiting.
  virtual bool DispatchOne() = 0;
};

}  // namespace vexa
