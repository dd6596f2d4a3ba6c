#pragma once

namespace vexa {

// Files by name, beside reading and writing them. Relative names are relative
// to the current directory.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // GetFileAttributesA succeeds.
  virtual bool Exists(const char* path) = 0;
  // DeleteFileA.
  virtual bool Delete(const char* path) = 0;
  // SetFileAttributesA(FILE_ATTRIBUTE_NORMAL).
  virtual bool SetNormalAttributes(const char* path) = 0;
  // CopyFileA, overwriting an existing target.
  virtual bool Copy(const char* from, const char* to) = 0;
};

}  // namespace vexa
