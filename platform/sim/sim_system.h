#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/shutdown.h"
#include "platform/system_probes.h"

namespace vexa::sim {

// Which Windows the simulated PC runs and which build of the program runs on it.
enum class SimBitness { Windows32, Windows64Program32, Windows64Program64 };

// The answers of the simulated Windows about itself.
class SimSystemProbes final : public SystemProbes {
 public:
  explicit SimSystemProbes(SimBitness bitness) : bitness_(bitness) {}

  std::optional<bool> IsWow64Process() override;
  bool ProgramIs64Bit() override { return Program64(); }
  bool VersionEx(WindowsVersion& version) override;
  bool WindowsDirectory(std::string& path) override;

  bool Windows64() const { return bitness_ != SimBitness::Windows32; }
  bool Program64() const { return bitness_ == SimBitness::Windows64Program64; }
  // The width of the program's pointers, which shapes its request blocks.
  size_t PointerBytes() const { return Program64() ? 8 : 4; }

  // Windows XP without service pack: kernel32 has no IsWow64Process.
  bool kernelHasIsWow64Process = true;
  // nullopt: GetVersionExA fails.
  std::optional<WindowsVersion> version = WindowsVersion{6, 1};
  // nullopt: GetWindowsDirectoryA fails (or the directory does not fit).
  std::optional<std::string> windowsDirectory = std::string("C:\\WINDOWS");

 private:
  SimBitness bitness_;
};

// Reboots and shutdowns are recorded, never carried out. Thread-safe: the
// reboot comes from a worker thread.
class SimShutdown final : public Shutdown {
 public:
  bool EnablePrivilege(const char* name, uint32_t& error) override;
  bool ExitWindows(uint32_t flags) override;

  std::vector<std::string> EnabledPrivileges() const;
  std::vector<uint32_t> ExitRequests() const;

  // Faults: the token can't be opened; the adjustment leaves this error.
  void FailToken(bool fail);
  void SetAdjustError(uint32_t error);

 private:
  mutable std::mutex mutex_;
  bool failToken_ = false;
  uint32_t adjustError_ = 0;
  std::vector<std::string> privileges_;
  std::vector<uint32_t> exitRequests_;
};

}  // namespace vexa::sim
