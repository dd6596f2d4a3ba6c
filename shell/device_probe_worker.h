#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vexa {

// Probes the device's state off the dialog's thread (the probe waits for an
// external tool) and hands each answer over. Events that come while a probe
// runs are folded into one more probe, so a burst of device events costs one
// thread and at most two probes.
class DeviceProbeWorker {
 public:
  using Probe = std::function<uint8_t()>;
  using Deliver = std::function<void(uint8_t state)>;

  DeviceProbeWorker(Probe probe, Deliver deliver) : probe_(std::move(probe)), deliver_(std::move(deliver)) {}
  // Waits for the probe that runs.
  ~DeviceProbeWorker();
  DeviceProbeWorker(const DeviceProbeWorker&) = delete;
  DeviceProbeWorker& operator=(const DeviceProbeWorker&) = delete;

  void Request();

 private:
  void Run();

  Probe probe_;
  Deliver deliver_;
  std::mutex mutex_;
  bool running_ = false;
  bool again_ = false;
  std::thread thread_;
};

}  // namespace vexa
