#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "apps/sim_program/sim_program_ports.h"
#include "engine/capture_thread.h"
#include "shell/vexa_program.h"

namespace vexa::sim {

// One run of the tray program on a thread of its own, as its process's main
// thread runs it, while the caller is its user and the rest of the PC: it
// posts to the dialog as a click would and watches what the screen shows.
class SimProgramProcess {
 public:
  // observer watches every frame the engine delivers; may be null.
  SimProgramProcess(SimPc& pc, SimMirrorDriver& mirror, FrameObserver* observer = nullptr);
  // A program still running is ended as at the end of the Windows session.
  ~SimProgramProcess();
  SimProgramProcess(const SimProgramProcess&) = delete;
  SimProgramProcess& operator=(const SimProgramProcess&) = delete;

  // Runs the program with an empty command line; its dialog then runs until
  // the program ends its process.
  void Start();
  // Waits until the dialog was shown or the program ended; true when shown.
  bool WaitUntilShown() const;
  // The Exit button, as the user presses it; false when no dialog takes it.
  bool PressExit();
  // Waits for the program to end; its process's exit code.
  int Wait();
  bool Finished() const { return finished_.load(); }
  // How often the engine told the dialog that the device stopped taking frames.
  size_t StreamLossReports() const;
  // Whether the tray icon shows streaming (the active icon).
  bool TrayShowsStreaming() const;
  // What the ended program left open (" pipe handles", " capture thread", ...); empty when nothing.
  std::string LeftOpen() const;

  SimProgramPorts& Ports() { return ports_; }
  const VexaProgram& Program() const { return program_; }

 private:
  SimProgramPorts ports_;
  VexaProgram program_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  int runResult_ = 0;
};

}  // namespace vexa::sim
