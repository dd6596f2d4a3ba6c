#pragma once

#include "platform/files.h"

namespace vexa {

// Files written through the C library, which both Windows and Linux have.
class StdioFiles final : public Files {
 public:
  std::unique_ptr<WritableFile> CreateForWrite(const char* name) override;
};

}  // namespace vexa
