#pragma once

#include <windows.h>

#include <optional>
#include <string>

// A program under test, started in a folder of its own, and driven from
// outside as a person would: its windows found by class and caption, clicks
// and commands posted to them, its end waited for. Every wait has a deadline;
// nothing is timed.
class ProgramDriver {
 public:
  ProgramDriver() = default;
  // Ends a program still running, so a failed check leaves nothing behind.
  ~ProgramDriver();
  ProgramDriver(const ProgramDriver&) = delete;
  ProgramDriver& operator=(const ProgramDriver&) = delete;

  bool Start(const std::string& program, const std::string& arguments, const std::string& folder);
  // A top-level window of the program with this class (nullptr: any) and
  // caption (nullptr: any), visible or not as asked; nullptr at the deadline.
  HWND WaitForWindow(const char* className, const char* caption, bool visible, unsigned deadlineMs) const;
  HWND FindWindow(const char* className, const char* caption, bool visible) const;
  // The exit code, or nullopt when the program still runs at the deadline.
  std::optional<DWORD> WaitForExit(unsigned deadlineMs);
  DWORD Id() const { return info_.dwProcessId; }

 private:
  PROCESS_INFORMATION info_{};
};

// The tray icon's callback message with a mouse message, as the shell posts it.
void PostTrayMouse(HWND dialog, UINT mouseMessage);
// A menu command or a button's click, as the dialog receives it.
void PostCommand(HWND window, int id);
