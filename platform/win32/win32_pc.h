/*
 * Gathers one object per platform port into a single aggregate, so one value can hand every port
 * to the code that needs it. Members are default-constructed in declaration order and destroyed in
 * reverse.
 */
#pragma once

#include "platform/stdio_files.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_display.h"
#include "platform/win32/win32_drives.h"
#include "platform/win32/win32_file_mapping.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_library_loader.h"
#include "platform/win32/win32_message_boxes.h"
#include "platform/win32/win32_process_environment.h"
#include "platform/win32/win32_processes.h"
#include "platform/win32/win32_profile_files.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_shutdown.h"
#include "platform/win32/win32_system_probes.h"
#include "platform/win32/win32_text_output.h"
#include "platform/win32/win32_usb_device.h"
#include "platform/win32/win32_window_messages.h"

namespace vexa::win32 {

// Every port, over the real Windows API.
struct Win32Pc {
  Win32Clock clock;
  // Writes to the C runtime's stdout. consoleRedirect can reopen that same stream onto a file,
  // after which console output goes to the file.
  StdoutConsole console;
  // Sends text through OutputDebugStringA.
  DebuggerOutput debugger;
  Win32MessageBoxes messageBoxes;
  Win32Registry registry;
  Win32Display display;
  Win32DeviceInterfaces deviceInterfaces;
  Win32DeviceFiles deviceFiles;
  Win32FileMapping fileMapping;
  StdioFiles files;
  Win32LibraryLoader libraries;
  Win32WindowMessages windows;
  Win32ProfileFiles profiles;
  Win32ProcessEnvironment environment;
  Win32Drives drives;
  Win32Processes processes;
  Win32ThreadMessages threadMessages;
  Win32Shutdown shutdown;
  Win32SystemProbes system;
  Win32FileSystem fileSystem;
  StdoutRedirect consoleRedirect;
};

}  // namespace vexa::win32
