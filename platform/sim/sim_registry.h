#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/sim/windows_names.h"

namespace vexa::sim {

struct RegistryWrite {
  std::string keyPath;  // below HKEY_LOCAL_MACHINE, as created
  std::string valueName;
  uint32_t value = 0;
};

// HKEY_LOCAL_MACHINE of the simulated PC. Key paths compare without regard to
// case, as Windows does. Every DWORD write is recorded in order.
class SimRegistry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> CreateLocalMachineKey(const char* path) override;

  std::optional<uint32_t> Dword(const std::string& keyPath, const std::string& valueName) const;
  const std::vector<RegistryWrite>& Writes() const { return writes_; }

  // Faults: creating this key fails; DWORD writes after this many successful ones fail.
  void FailCreate(const std::string& path) { failedCreates_.insert(FoldCase(path)); }
  void FailDwordWritesAfter(size_t successfulWrites) { writesLeft_ = successfulWrites; }

 private:
  class Key;
  std::unique_ptr<RegistryKey> Create(const std::string& path);
  bool SetDword(const std::string& path, const char* valueName, uint32_t value);

  std::map<std::string, std::map<std::string, uint32_t>> values_;
  std::vector<RegistryWrite> writes_;
  std::set<std::string> failedCreates_;
  std::optional<size_t> writesLeft_;
};

}  // namespace vexa::sim
