#include "platform/sim/sim_registry.h"

#include "platform/sim/windows_names.h"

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

std::unique_ptr<RegistryKey> SimRegistry::CreateLocalMachineKey(const char* path) { return Create(path); }

std::unique_ptr<RegistryKey> SimRegistry::Create(const std::string& path) {
  if (failedCreates_.contains(FoldCase(path))) return nullptr;
  return std::make_unique<Key>(*this, path);
}

bool SimRegistry::SetDword(const std::string& path, const char* valueName, uint32_t value) {
  if (writesLeft_.has_value()) {
    if (*writesLeft_ == 0) return false;
    --*writesLeft_;
  }
  values_[FoldCase(path)][FoldCase(valueName)] = value;
  writes_.push_back({path, valueName, value});
  return true;
}

std::optional<uint32_t> SimRegistry::Dword(const std::string& keyPath, const std::string& valueName) const {
  const auto key = values_.find(FoldCase(keyPath));
  if (key == values_.end()) return std::nullopt;
  const auto value = key->second.find(FoldCase(valueName));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

}  // namespace vexa::sim
