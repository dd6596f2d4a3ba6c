#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "platform/sim/sim_pc.h"
#include "program_session.h"

namespace vexa::demo {

// Injects one device fault at a time at a random moment while the program
// streams. When streaming ends, as it does after each of them, it does what a
// user would: ends the program with its Exit button (unless it ended by
// itself), plugs the device in again and starts the program again; the fault
// counts as survived when the program's exit left no handle, mapping or
// thread behind and the new run streams.
class FaultInjector {
 public:
  FaultInjector(sim::SimPc& pc, ProgramSession& session, uint32_t seed);

  // Called every paint tick.
  void Tick();
  // "faults: N injected, N survived; leaks: none" (or what leaked).
  std::string SummaryLine() const;

 private:
  void Inject();
  // A start without the settings file makes the program ask the device, whose bad answer must stop the start.
  void RestartAgainstBadReply(sim::ReplyFault fault);
  void Recover();

  sim::SimPc& pc_;
  ProgramSession& session_;
  std::mt19937 random_;
  int ticksToNext_ = 0;
  int ticksSinceFault_ = 0;
  size_t lossesAtFault_ = 0;
  bool pending_ = false;
  uint32_t injected_ = 0;
  uint32_t survived_ = 0;
  std::string leaks_;
};

}  // namespace vexa::demo
