/*
 * Fills ProgramPorts positionally from the simulated PC's members and this struct's own windows,
 * dialog, desktop, mutexes and display settings. Several objects fill more than one slot, such as
 * pc.processes, pc.files, pc.usb, pc.registry, dialog and desktop.
 */
#include "apps/sim_program/sim_program_ports.h"

namespace vexa::sim {

ProgramPorts SimProgramPorts::Ports() {
  return {pc.profiles,
          pc.environment,
          mutexes,
          {pc.system, pc.processes, pc.processes, pc.files, pc.messageBoxes, pc.console, pc.debugger},
          {pc.libraries, pc.clock, pc.console, pc.debugger, pc.files, pc.files, displaySettings, windows,
           pc.messageBoxes, pc.usb, pc.usb},
          pc.display,
          pc.drives,
          pc.registry,
          pc.registry,
          pc.consoleRedirect,
          pc.shutdown,
          dialog,
          dialog,
          desktop,
          desktop,
          desktop,
          desktop};
}

}  // namespace vexa::sim
