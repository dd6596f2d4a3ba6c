#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "apps/sim_program/sim_program_process.h"
#include "demo_options.h"
#include "engine/capture_thread.h"
#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_pc.h"

namespace vexa::demo {

// The demo's user of the tray program: plugs the device in, keeps the
// settings file that names the device, starts the program, ends it with its
// Exit button and, after a fault, plugs the device in again and starts anew.
class ProgramSession {
 public:
  ProgramSession(sim::SimPc& pc, sim::SimMirrorDriver& mirror, const DemoOptions& options, FrameObserver* observer);

  // The settings file as the options describe the device, or none, so the
  // program asks the device itself.
  void WriteSettings(bool present);
  // Unplugs the device there is and plugs it in as `start` says.
  void Plug(DeviceStart start);
  // A new run of the program; the one before has ended.
  void Start();
  bool WaitUntilShown() { return process_->WaitUntilShown(); }
  // Presses Exit when the dialog still runs and waits for the end; the exit code.
  int Exit();

  sim::SimProgramProcess& Process() { return *process_; }
  const std::shared_ptr<sim::SimUsbDevice>& Device() const { return device_; }
  // "mass-storage", "mini-monitor", "switching" or "absent".
  std::string DeviceMode() const;
  std::chrono::steady_clock::time_point StartedAt() const { return startedAt_; }

 private:
  sim::SimPc& pc_;
  sim::SimMirrorDriver& mirror_;
  const DemoOptions& options_;
  FrameObserver* observer_;
  std::shared_ptr<sim::SimUsbDevice> device_;
  std::unique_ptr<sim::SimProgramProcess> process_;
  std::chrono::steady_clock::time_point startedAt_;
};

}  // namespace vexa::demo
