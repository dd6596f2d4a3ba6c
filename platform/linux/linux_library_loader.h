#pragma once

#include "platform/library_loader.h"

namespace vexa {

// dlopen and dlsym; the program's folder from /proc/self/exe.
class LinuxLibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> Load(const char* path) override;
  bool ProgramDirectory(std::string& directory) override;
};

}  // namespace vexa
