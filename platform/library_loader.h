#pragma once

#include <memory>

namespace vexa {

// A loaded library; unloaded by its destructor (FreeLibrary).
class LoadedLibrary {
 public:
  virtual ~LoadedLibrary() = default;
  // GetProcAddress by undecorated name; null when the export is missing.
  virtual void* Symbol(const char* name) = 0;
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // LoadLibraryA by file name ("rastrum.dll"); null when it can't be loaded.
  virtual std::unique_ptr<LoadedLibrary> Load(const char* fileName) = 0;
};

}  // namespace vexa
