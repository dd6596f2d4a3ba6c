/*
 * Keeps the simulated registry in case-folded maps. keys_ maps each folded key path to its first
 * spelling; texts_ and values_ hold values per folded key path and folded value name. Create and
 * Open return Key and OpenedKey handles that store only a path and call back into the registry for
 * every operation. Adding a key or setting text also adds every parent key.
 */
#include "platform/sim/sim_registry.h"

#include "platform/os_handle.h"
#include "platform/sim/windows_names.h"

namespace vexa::sim {

class SimRegistry::Key final : public RegistryKey {
 public:
  Key(SimRegistry& registry, std::string path) : registry_(registry), path_(std::move(path)) {}

  // The name is joined with a backslash, so a name that itself holds backslashes creates a deeper
  // key along with its parents.
  std::unique_ptr<RegistryKey> CreateSubKey(const char* name) override {
    return registry_.Create(path_ + "\\" + name);
  }
  bool SetDword(const char* valueName, uint32_t value) override { return registry_.SetDword(path_, valueName, value); }

 private:
  SimRegistry& registry_;
  std::string path_;
};

class SimRegistry::OpenedKey final : public ExistingKey {
 public:
  OpenedKey(SimRegistry& registry, std::string path) : registry_(registry), path_(std::move(path)) {}

  uint32_t EnumSubKey(uint32_t index, std::string& name) override {
    const std::vector<std::string> names = registry_.SubKeyNames(path_);
    // Indices past the last subkey give kErrorNoMoreItems. The names are recomputed on every call,
    // in the sorted order of their folded paths.
    if (index >= names.size()) return kErrorNoMoreItems;
    name = names[index];
    return 0;
  }
  std::unique_ptr<ExistingKey> OpenSubKey(const char* name, KeyAccess /*access*/) override {
    return registry_.Open(path_ + "\\" + name);
  }
  std::string ReadText(const char* valueName, size_t capacity) override {
    const std::optional<std::string> text = registry_.Text(path_, valueName);
    // RegQueryValueExA fails for a value larger than the buffer; the text
    // with its terminator must fit.
    if (!text.has_value() || text->size() + 1 > capacity) return {};
    return *text;
  }

 private:
  SimRegistry& registry_;
  std::string path_;
};

std::unique_ptr<RegistryKey> SimRegistry::CreateLocalMachineKey(const char* path) { return Create(path); }

std::unique_ptr<ExistingKey> SimRegistry::OpenLocalMachineKey(const char* path, KeyAccess /*access*/) {
  return Open(path);
}

std::unique_ptr<RegistryKey> SimRegistry::Create(const std::string& path) {
  // A path set to fail returns null before any key is added.
  if (failedCreates_.contains(FoldCase(path))) return nullptr;
  AddKey(path);
  return std::make_unique<Key>(*this, path);
}

std::unique_ptr<ExistingKey> SimRegistry::Open(const std::string& path) {
  // Opening never creates a key; it fails for a missing key or one set to fail.
  if (!KeyExists(path) || failedOpens_.contains(FoldCase(path))) return nullptr;
  return std::make_unique<OpenedKey>(*this, path);
}

void SimRegistry::AddKey(const std::string& path) {
  // Example: "SOFTWARE\Microsoft\DirectDraw" adds SOFTWARE, SOFTWARE\Microsoft and the full path.
  // try_emplace keeps the spelling that came first, so re-adding a key in another case changes
  // nothing.
  for (size_t end = path.find('\\'); end != std::string::npos; end = path.find('\\', end + 1)) {
    keys_.try_emplace(FoldCase(path.substr(0, end)), path.substr(0, end));
  }
  keys_.try_emplace(FoldCase(path), path);
}

void SimRegistry::DeleteKey(const std::string& keyPath) {
  const std::string folded = FoldCase(keyPath);
  // Matches the key itself and anything below it, but not a sibling that only shares a prefix:
  // deleting "a\b" keeps "a\bc".
  const auto inside = [&](const std::string& path) { return path == folded || path.starts_with(folded + "\\"); };
  std::erase_if(keys_, [&](const auto& entry) { return inside(entry.first); });
  std::erase_if(values_, [&](const auto& entry) { return inside(entry.first); });
  std::erase_if(texts_, [&](const auto& entry) { return inside(entry.first); });
}

bool SimRegistry::KeyExists(const std::string& keyPath) const { return keys_.contains(FoldCase(keyPath)); }

std::vector<std::string> SimRegistry::SubKeyNames(const std::string& path) const {
  const std::string prefix = FoldCase(path) + "\\";
  std::vector<std::string> names;
  // Paths that start with the prefix sit next to each other in the sorted map, starting at
  // lower_bound. Only those with no further backslash are direct children, and they are returned
  // in their stored spelling.
  for (auto it = keys_.lower_bound(prefix); it != keys_.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.find('\\', prefix.size()) == std::string::npos) names.push_back(it->second.substr(prefix.size()));
  }
  return names;
}

void SimRegistry::SetText(const std::string& keyPath, const std::string& valueName, const std::string& text) {
  AddKey(keyPath);
  // Value names are folded as well, so "DeviceDesc" and "devicedesc" are one value, and setting it
  // again replaces the text.
  texts_[FoldCase(keyPath)][FoldCase(valueName)] = text;
}

std::optional<std::string> SimRegistry::Text(const std::string& keyPath, const std::string& valueName) const {
  const auto key = texts_.find(FoldCase(keyPath));
  if (key == texts_.end()) return std::nullopt;
  const auto value = key->second.find(FoldCase(valueName));
  if (value == key->second.end()) return std::nullopt;
  return value->second;
}

bool SimRegistry::SetDword(const std::string& path, const char* valueName, uint32_t value) {
  // With a write budget set, each successful write uses one unit, and a write at zero fails with
  // nothing changed; with no budget, writes are unlimited.
  if (writesLeft_.has_value()) {
    if (*writesLeft_ == 0) return false;
    --*writesLeft_;
  }
  values_[FoldCase(path)][FoldCase(valueName)] = value;
  // Every successful write is also logged in order, repeats included, with the spelling of path
  // and name as given.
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
