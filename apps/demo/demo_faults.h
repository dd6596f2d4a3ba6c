#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/capture_engine.h"
#include "platform/sim/sim_pc.h"

namespace vexa::demo {

// What a fault run needs from the demo: the PC, the engine and its state,
// the settings, and a way to start streaming as the tray dialog does.
struct FaultTarget {
  sim::SimPc& pc;
  CaptureEngine& engine;
  CaptureState& state;
  AppSettings& settings;
  std::function<bool()> start;  // InitCapture, StartCapture, FinishCaptureStart
};

// Injects one device fault at a time at a random moment while the demo
// streams. When streaming ends, as it does after each of them, it does what a
// user would: releases the engine, plugs the device in again and starts
// again; the fault counts as survived when the release left no handle,
// mapping or thread behind and the new start streams.
class FaultInjector {
 public:
  FaultInjector(const FaultTarget& target, std::shared_ptr<sim::SimUsbDevice> device, uint32_t seed);

  // Called every paint tick; `deviceLost` is whether the dialog got the
  // engine's message since the last call.
  void Tick(bool deviceLost);
  std::shared_ptr<sim::SimUsbDevice> Device() const { return device_; }
  // "faults: N injected, N survived; leaks: none" (or what leaked).
  std::string SummaryLine() const;

 private:
  void Inject();
  void Recover();
  std::string Leaks() const;

  FaultTarget target_;
  std::shared_ptr<sim::SimUsbDevice> device_;
  std::mt19937 random_;
  int ticksToNext_ = 0;
  int ticksSinceFault_ = 0;
  bool pending_ = false;
  uint32_t injected_ = 0;
  uint32_t survived_ = 0;
  std::string leaks_;
};

}  // namespace vexa::demo
