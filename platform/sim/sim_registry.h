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
// case, as Windows does; subkeys enumerate in name order. Every DWORD write is
// recorded in order.
class SimRegistry final : public Registry, public RegistryLookup {
 public:
  std::unique_ptr<RegistryKey> CreateLocalMachineKey(const char* path) override;
  std::unique_ptr<ExistingKey> OpenLocalMachineKey(const char* path, KeyAccess access) override;

  // Creates the key (and its parents) and sets a text value.
  void SetText(const std::string& keyPath, const std::string& valueName, const std::string& text);
  bool KeyExists(const std::string& keyPath) const;
  // Removes a key with its subkeys and values.
  void DeleteKey(const std::string& keyPath);
  std::optional<std::string> Text(const std::string& keyPath, const std::string& valueName) const;

  std::optional<uint32_t> Dword(const std::string& keyPath, const std::string& valueName) const;
  const std::vector<RegistryWrite>& Writes() const { return writes_; }

  // Faults: creating this key fails; DWORD writes after this many successful ones fail.
  void FailCreate(const std::string& path) { failedCreates_.insert(FoldCase(path)); }
  void FailDwordWritesAfter(size_t successfulWrites) { writesLeft_ = successfulWrites; }
  // Opening this existing key fails (as for a caller without the rights).
  void FailOpen(const std::string& path) { failedOpens_.insert(FoldCase(path)); }

 private:
  class Key;
  class OpenedKey;
  std::unique_ptr<RegistryKey> Create(const std::string& path);
  std::unique_ptr<ExistingKey> Open(const std::string& path);
  void AddKey(const std::string& path);
  // The names of the direct subkeys, in name order.
  std::vector<std::string> SubKeyNames(const std::string& path) const;
  bool SetDword(const std::string& path, const char* valueName, uint32_t value);

  std::map<std::string, std::string> keys_;  // folded path -> path as created
  std::map<std::string, std::map<std::string, uint32_t>> values_;
  std::map<std::string, std::map<std::string, std::string>> texts_;
  std::set<std::string> failedOpens_;
  std::vector<RegistryWrite> writes_;
  std::set<std::string> failedCreates_;
  std::optional<size_t> writesLeft_;
};

}  // namespace vexa::sim
