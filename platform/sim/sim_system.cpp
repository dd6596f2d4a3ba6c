/*
 * Answers the simulated system probes from fields a test sets, and records shutdown requests
 * without carrying them out. SimShutdown guards its records with one mutex, so a worker thread can
 * call it while a test reads them.
 */
#include "platform/sim/sim_system.h"

namespace vexa::sim {

// Without IsWow64Process the answer is nullopt; only a 32-bit program on 64-bit Windows gets true.
std::optional<bool> SimSystemProbes::IsWow64Process() {
  if (!kernelHasIsWow64Process) return std::nullopt;
  return bitness_ == SimBitness::Windows64Program32;
}

bool SimSystemProbes::VersionEx(WindowsVersion& answer) {
  if (!version.has_value()) return false;
  answer = *version;
  return true;
}

bool SimSystemProbes::WindowsDirectory(std::string& path) {
  if (!windowsDirectory.has_value()) return false;
  path = *windowsDirectory;
  return true;
}

bool SimShutdown::EnablePrivilege(const char* name, uint32_t& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A failed token records nothing and leaves error untouched.
  if (failToken_) return false;
  privileges_.emplace_back(name);
  error = adjustError_;
  return true;
}

bool SimShutdown::ExitWindows(uint32_t flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  exitRequests_.push_back(flags);
  return true;
}

std::vector<std::string> SimShutdown::EnabledPrivileges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return privileges_;
}

std::vector<uint32_t> SimShutdown::ExitRequests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return exitRequests_;
}

void SimShutdown::FailToken(bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  failToken_ = fail;
}

void SimShutdown::SetAdjustError(uint32_t error) {
  std::lock_guard<std::mutex> lock(mutex_);
  adjustError_ = error;
}

}  // namespace vexa::sim
