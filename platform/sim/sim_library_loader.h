#pragma once

#include <map>
#include <string>

#include "platform/library_loader.h"

namespace vexa::sim {

inline constexpr char kSimProgramDirectory[] = "C:\\Program Files\\Vexa Display\\";

// Libraries the simulated PC can load: a host shared library (the Linux
// build of rastrum) or a table of symbols a test provides, installed beside
// the program or planted elsewhere on the search path (the current
// directory, a folder on PATH). A bare name is searched for as Windows
// does: the program's folder first, then the rest of the search path.
class SimLibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> Load(const char* path) override;
  bool ProgramDirectory(std::string& directory) override;

  // Into the program's folder.
  void InstallHostLibrary(const std::string& fileName, const std::string& hostPath);
  void InstallSymbols(const std::string& fileName, std::map<std::string, void*> symbols);
  // On the search path only.
  void PlantSymbols(const std::string& fileName, std::map<std::string, void*> symbols);
  int LoadedCount() const { return loaded_; }

 private:
  std::unique_ptr<LoadedLibrary> LoadFile(const std::string& key);

  std::map<std::string, std::string> hostLibraries_;  // by folded full path
  std::map<std::string, std::map<std::string, void*>> symbolTables_;
  int loaded_ = 0;
};

}  // namespace vexa::sim
