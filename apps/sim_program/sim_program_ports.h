#pragma once

#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialog_window.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_notifying_display.h"
#include "platform/sim/sim_pc.h"
#include "platform/sim/sim_windows.h"
#include "shell/vexa_program.h"

namespace vexa::sim {

// What one run of the tray program has on a simulated PC besides the PC
// itself: its windows, the dialog on the screen with the tray, menus and
// secondary dialogs, the named mutexes, and the display settings as the
// program sees them. The one place that wires the simulated PC into the
// program's ports, for the demo and the tests alike.
struct SimProgramPorts {
  SimProgramPorts(SimPc& simPc, SimMirrorDriver& mirror) : pc(simPc), displaySettings(pc.display, mirror, windows, dialog) {}

  ProgramPorts Ports();

  SimPc& pc;
  SimWindows windows;
  SimUiLog log;
  SimDialogWindow dialog{windows, log};
  SimDesktop desktop{dialog, log};
  SimNamedMutexes mutexes;
  SimNotifyingDisplay displaySettings;
};

}  // namespace vexa::sim
