/*
 * Loads libraries by path and reports the program's directory, for Windows.
 */
#pragma once

#include "platform/library_loader.h"

namespace vexa::win32 {

class Win32LibraryLoader final : public LibraryLoader {
 public:
  std::unique_ptr<LoadedLibrary> Load(const char* path) override;
  bool ProgramDirectory(std::string& directory) override;
};

}  // namespace vexa::win32
