#pragma once

#include <cstdint>
#include <string>

#include "platform/process_environment.h"
#include "platform/sim/sim_file_system.h"

namespace vexa::sim {

// The simulated program's start-up surroundings; a test sets the directory and
// the user's language before the program starts.
class SimProcessEnvironment final : public ProcessEnvironment {
 public:
  explicit SimProcessEnvironment(SimFileSystem& files) : files_(files) {}

  bool CurrentDirectory(char* buffer, size_t size) override;
  bool FileExists(const char* path) override;
  uint16_t UserDefaultLangId() override { return userLangId; }

  std::string currentDirectory = "C:\\Program Files\\Vexa Display";
  uint16_t userLangId = 0x0409;

 private:
  SimFileSystem& files_;
};

}  // namespace vexa::sim
