#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa {

// What a program finds around it when it starts: its current directory, the
// files on disk and the user's language.
class ProcessEnvironment {
 public:
  virtual ~ProcessEnvironment() = default;
  // _getcwd: false when the directory and its null do not fit in size bytes.
  virtual bool CurrentDirectory(char* buffer, size_t size) = 0;
  // _access(path, 0): whether the file exists.
  virtual bool FileExists(const char* path) = 0;
  // GetUserDefaultLangID.
  virtual uint16_t UserDefaultLangId() = 0;
};

}  // namespace vexa
