#pragma once

#include <map>
#include <string>

#include "platform/library_loader.h"

namespace vexa::sim {

// Libraries the simulated PC can load by file name: a host shared library
// (the Linux build of rastrum) or a table of symbols a test provides.
class SimLibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> Load(const char* fileName) override;

  void InstallHostLibrary(const std::string& fileName, const std::string& hostPath);
  void InstallSymbols(const std::string& fileName, std::map<std::string, void*> symbols);
  int LoadedCount() const { return loaded_; }

 private:
  std::map<std::string, std::string> hostLibraries_;
  std::map<std::string, std::map<std::string, void*>> symbolTables_;
  int loaded_ = 0;
};

}  // namespace vexa::sim
