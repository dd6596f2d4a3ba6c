// VexaDisplay.exe: the tray program over the real Windows API. The exit code
// is the program's: 0 on every way out, Exit included.
#include <windows.h>

#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_pc.h"
#include "shell/vexa_program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  vexa::win32::Win32Pc pc;
  vexa::win32::Win32Gui gui;
  const vexa::ProgramPorts ports{
      pc.profiles,
      pc.environment,
      gui.mutexes,
      {pc.system, pc.processes, pc.threadMessages, pc.fileSystem, pc.messageBoxes, pc.console, pc.debugger},
      {pc.libraries, pc.clock, pc.console, pc.debugger, pc.fileMapping, pc.files, pc.display, pc.windows,
       pc.messageBoxes, pc.deviceInterfaces, pc.deviceFiles},
      pc.display,
      pc.drives,
      pc.registry,
      pc.registry,
      pc.consoleRedirect,
      pc.shutdown,
      gui.loop,
      gui.windows,
      gui.trayIcons,
      gui.menus,
      gui.cursor,
      gui.dialogs};
  vexa::VexaProgram program(ports);
  // The C run-time hands over the text after the program's name with the blanks that follow it skipped.
  return program.Run(commandLine);
}
