#pragma once

#include <cstdint>

#include "platform/os_handle.h"

namespace vexa {

// A file shared with another writer and mapped read-only, step by step as the
// frame file is opened: file, mapping of its whole current size, view.
class FileMapping {
 public:
  virtual ~FileMapping() = default;
  // CreateFileA(read/write, shared read/write, OPEN_ALWAYS); kInvalidHandle on failure.
  virtual OsHandle OpenShared(const char* path) = 0;
  // CreateFileMappingA(PAGE_READWRITE) over the whole file; kInvalidHandle on failure
  // (an empty file can't be mapped).
  virtual OsHandle CreateMapping(OsHandle file) = 0;
  // MapViewOfFile(FILE_MAP_READ) of the whole mapping; null on failure.
  // viewSize receives the number of readable bytes.
  virtual const uint8_t* MapView(OsHandle mapping, uint64_t& viewSize) = 0;
  virtual void UnmapView(const uint8_t* view) = 0;
  virtual bool CloseHandle(OsHandle handle) = 0;
};

}  // namespace vexa
