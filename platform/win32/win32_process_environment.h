/*
 * Declares the process-environment port: current directory, path existence and user language id.
 */
#pragma once

#include "platform/process_environment.h"

namespace vexa::win32 {

class Win32ProcessEnvironment final : public ProcessEnvironment {
 public:
  bool CurrentDirectory(char* buffer, size_t size) override;
  bool FileExists(const char* path) override;
  uint16_t UserDefaultLangId() override;
};

}  // namespace vexa::win32
