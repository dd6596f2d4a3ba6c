/*
 * Writes text to stdout, reopens stdout onto a file, and sends text to an attached debugger.
 */
#include "platform/win32/win32_text_output.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace vexa::win32 {

void StdoutConsole::Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

bool StdoutRedirect::RedirectToFile(const char* fileName) { return std::freopen(fileName, "w", stdout) != nullptr; }

// The view need not end in a NUL, so it is copied into a string first.
void DebuggerOutput::Output(std::string_view text) { ::OutputDebugStringA(std::string(text).c_str()); }

}  // namespace vexa::win32
