// The uninstaller: a GUI-subsystem program without a window, so nothing
// shows unless a removal fails.
#include <windows.h>

#include "platform/stdio_files.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_message_boxes.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_system_probes.h"
#include "platform/win32/win32_text_output.h"
#include "platform/win32/win32_window_messages.h"
#include "uninstall/uninstaller.h"

// Creates each Win32 port on the stack and hands them to the Uninstaller as one bundle; its Run
// result becomes the process exit code.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  vexa::win32::Win32SystemProbes system;
  vexa::win32::Win32Processes processes;
  vexa::win32::Win32ThreadMessages messages;
  vexa::StdioFiles files;
  vexa::win32::Win32FileSystem fileSystem;
  vexa::win32::Win32MessageBoxes messageBoxes;
  vexa::win32::StdoutConsole console;
  vexa::win32::DebuggerOutput debug;
  // The braces list the ports positionally, so they must keep the order the Uninstaller's ports
  // declare.
  vexa::Uninstaller uninstaller({system, processes, messages, files, fileSystem, messageBoxes, console, debug});
  return uninstaller.Run();
}
