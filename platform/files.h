#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vexa {

// A file being written; closed by its destructor.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual bool Write(const uint8_t* data, size_t size) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // Creates or truncates a file for writing (fopen "wb"); null on failure.
  // Relative names are relative to the current directory.
  virtual std::unique_ptr<WritableFile> CreateForWrite(const char* name) = 0;
};

}  // namespace vexa
