/*
 * Declares the file-system port over Windows calls; DeleteUnredirected deletes with WOW64 file
 * redirection turned off.
 */
#pragma once

#include "platform/file_system.h"

namespace vexa::win32 {

class Win32FileSystem final : public FileSystem {
 public:
  bool Exists(const char* path) override;
  bool Delete(const char* path) override;
  bool DeleteUnredirected(const char* path) override;
  bool SetNormalAttributes(const char* path) override;
  bool Copy(const char* from, const char* to) override;
};

}  // namespace vexa::win32
