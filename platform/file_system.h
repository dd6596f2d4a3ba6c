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
  // DeleteFileA with the calling thread's WOW64 file system redirection off
  // for the call, so that a 32-bit program on 64-bit Windows reaches the
  // files 64-bit Windows keeps in its system folder rather than their
  // 32-bit counterparts; a plain DeleteFileA where nothing is redirected.
  virtual bool DeleteUnredirected(const char* path) = 0;
  // SetFileAttributesA(FILE_ATTRIBUTE_NORMAL).
  virtual bool SetNormalAttributes(const char* path) = 0;
  // CopyFileA, overwriting an existing target.
  virtual bool Copy(const char* from, const char* to) = 0;
};

}  // namespace vexa
