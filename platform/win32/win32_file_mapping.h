/*
 * Declares the Windows implementation of the file-mapping port, used to read a shared file through
 * a mapped view.
 */
#pragma once

#include "platform/file_mapping.h"

namespace vexa::win32 {

class Win32FileMapping final : public FileMapping {
 public:
  OsHandle OpenShared(const char* path) override;
  OsHandle CreateMapping(OsHandle file) override;
  const uint8_t* MapView(OsHandle mapping, uint64_t& viewSize) override;
  void UnmapView(const uint8_t* view) override;
  bool CloseHandle(OsHandle handle) override;
};

}  // namespace vexa::win32
