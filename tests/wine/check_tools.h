#pragma once

#include <string>

// Files and programs the wine checks set up and look at.

// The folder of the running program, with a trailing backslash.
std::string ProgramDirectory();
// The stand-in tool built beside the checks.
std::string StandInPath();

std::string ReadWholeFile(const std::string& path);
bool WriteWholeFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
// Polls until the file exists (present) or is gone; false when the deadline
// passes first.
bool WaitForFile(const std::string& path, bool present, unsigned deadlineMs);
// Runs a command line to its end: its exit code, or -1 when it can't be started.
long RunToEnd(const std::string& commandLine);
