#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/capture_control.h"
#include "engine/capture_state.h"
#include "engine/usb_transport.h"
#include "platform/sim/sim_pc.h"

namespace vexa {

// Stands in for the capture engine: records what the transport asks of it.
class RecordingCapture final : public CaptureControl {
 public:
  int PauseCapture() override {
    calls.push_back("pause");
    return 0;
  }
  int RemoveStreamTarget(OsHandle pipe) override {
    calls.push_back("remove");
    removedPipe = pipe;
    return 0;
  }
  std::vector<std::string> calls;
  OsHandle removedPipe = kInvalidHandle;
};

// A simulated PC, the engine state and the transport over them; devices are
// plugged in by each test.
class TransportTest : public testing::Test {
 protected:
  TransportPorts Ports() { return {pc.usb, pc.usb, pc.console, pc.debugger, pc.clock}; }

  sim::SimPc pc;
  CaptureState state;
  RecordingCapture capture;
  UsbTransport transport{Ports(), state, capture};
};

}  // namespace vexa
