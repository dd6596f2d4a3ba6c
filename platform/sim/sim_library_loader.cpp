/*
 * Resolves a library request to a case-folded full Windows path and looks it up first among
 * test-provided symbol maps, then among host libraries opened through OpenHostLibrary.
 * InstallHostLibrary and InstallSymbols register under the program folder, PlantSymbols under
 * System32, and Load tries those folders in that order for a bare name. loaded_ counts each load
 * that returned a library.
 */
#include "platform/sim/sim_library_loader.h"

#include "platform/sim/sim_host_library.h"
#include "platform/sim/windows_names.h"

namespace vexa::sim {
namespace {

class SymbolTable final : public LoadedLibrary {
 public:
  explicit SymbolTable(std::map<std::string, void*> symbols) : symbols_(std::move(symbols)) {}
  void* Symbol(const char* name) override {
    const auto found = symbols_.find(name);
    return found == symbols_.end() ? nullptr : found->second;
  }

 private:
  std::map<std::string, void*> symbols_;
};

}  // namespace

namespace {

constexpr char kSearchPathDirectory[] = "C:\\Windows\\System32\\";

std::string InFolder(const char* folder, const std::string& fileName) { return FoldCase(folder + fileName); }

}  // namespace

std::unique_ptr<LoadedLibrary> SimLibraryLoader::LoadFile(const std::string& key) {
  if (const auto table = symbolTables_.find(key); table != symbolTables_.end()) {
    ++loaded_;
    // Each load copies the map, so a later InstallSymbols under the same name leaves libraries
    // already returned unchanged.
    return std::make_unique<SymbolTable>(table->second);
  }
  const auto host = hostLibraries_.find(key);
  if (host == hostLibraries_.end()) return nullptr;
  std::unique_ptr<LoadedLibrary> library = OpenHostLibrary(host->second);
  if (library != nullptr) ++loaded_;
  return library;
}

std::unique_ptr<LoadedLibrary> SimLibraryLoader::Load(const char* path) {
  const std::string name(path);
  // Any backslash marks a full path, looked up as given with no search; a bare "x.dll" tries the
  // program folder, then "C:\Windows\System32\x.dll".
  if (name.find('\\') != std::string::npos) return LoadFile(FoldCase(name));
  if (auto beside = LoadFile(InFolder(kSimProgramDirectory, name))) return beside;
  return LoadFile(InFolder(kSearchPathDirectory, name));
}

bool SimLibraryLoader::ProgramDirectory(std::string& directory) {
  directory = kSimProgramDirectory;
  return true;
}

void SimLibraryLoader::InstallHostLibrary(const std::string& fileName, const std::string& hostPath) {
  hostLibraries_[InFolder(kSimProgramDirectory, fileName)] = hostPath;
}

void SimLibraryLoader::InstallSymbols(const std::string& fileName, std::map<std::string, void*> symbols) {
  symbolTables_[InFolder(kSimProgramDirectory, fileName)] = std::move(symbols);
}

void SimLibraryLoader::PlantSymbols(const std::string& fileName, std::map<std::string, void*> symbols) {
  symbolTables_[InFolder(kSearchPathDirectory, fileName)] = std::move(symbols);
}

}  // namespace vexa::sim
