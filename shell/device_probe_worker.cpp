#include "shell/device_probe_worker.h"

namespace vexa {

DeviceProbeWorker::~DeviceProbeWorker() {
  if (thread_.joinable()) thread_.join();
}

void DeviceProbeWorker::Request() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (running_) {
    again_ = true;
    return;
  }
  running_ = true;
  // The previous thread has already said it is done; it only has to end.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread(&DeviceProbeWorker::Run, this);
}

void DeviceProbeWorker::Run() {
  for (;;) {
    deliver_(probe_());
    std::lock_guard<std::mutex> lock(mutex_);
    if (!again_) {
      running_ = false;
      return;
    }
    again_ = false;
  }
}

}  // namespace vexa
