/*
 * Declares the Windows port that creates files for writing.
 */
#pragma once

#include "platform/files.h"

namespace vexa::win32 {

class Win32Files final : public Files {
 public:
  std::unique_ptr<WritableFile> CreateForWrite(const char* name) override;
};

}  // namespace vexa::win32
