#include "platform/sim/sim_registry.h"

#include <algorithm>
#include <cctype>

namespace vexa::sim {

class SimRegistry::Key final : public RegistryKey {
 public:
  Key(SimRegistry& registry, std::string path) : registry_(registry), path_(std::move(path)) {}

  std::unique_ptr<RegistryKey> CreateSubKey(const char* name) override {
    return registry_.Create(path_ + "\\" + name);
  }
  bool SetDword(const char* valueName, uint32_t value) override { return registry_.SetDword(path_, valueName, value); }

 private:
  SimRegistry& registry_;
  std::string path_;
};

std::string SimRegistry::Normalised(const std::string& path) {
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

std::unique_ptr<RegistryKey> SimRegistry::CreateLocalMachineKey(const char* path) { return Create(path); }

std::unique_ptr<RegistryKey> SimRegistry::Create(const std::string& path) {
  if (failedCreates_.contains(Normalised(path))) return nullptr;
  keys_.insert(Normalised(path));
  return std::make_unique<Key>(*this, path);
}

bool SimRegistry::SetDword(const std::string& path, const char* valueName, uint32_t value) {
  if (writesLeft_.has_value()) {
    if (*writesLeft_ == 0) return false;
    --*writesLeft_;
  }
  values_[Normalised(path)][Normalised(valueName)] = value;
  writes_.push_back({path, valueName, value});
  return true;
}

bool SimRegistry::KeyExists(const std::string& path) const { return keys_.contains(Normalised(path)); }

std::optional<uint32_t> SimRegistry::Dword(const std::string& keyPath, const std::string& valueName) const {
  const auto key = values_.find(Normalised(keyPath));
  if (key == values_.end()) return std::nullopt;
  const auto value = key->second.find(Normalised(valueName));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

}  // namespace vexa::sim
