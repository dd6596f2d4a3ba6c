#pragma once

#include <memory>
#include <string>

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
  // LoadLibrary of a path: a full path loads that file; a bare name goes
  // through the system's search order. Null when it can't be loaded.
  virtual std::unique_ptr<LoadedLibrary> Load(const char* path) = 0;
  // The folder of the running program, ending in its separator; false when
  // it can't be told.
  virtual bool ProgramDirectory(std::string& directory) = 0;
};

}  // namespace vexa
