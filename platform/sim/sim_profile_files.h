#pragma once

#include "platform/profile_files.h"
#include "platform/sim/sim_file_system.h"

namespace vexa::sim {

// Profile files read from the simulated disks (ANSI text, as profile_text.h
// reads it).
class SimProfileFiles final : public ProfileFiles {
 public:
  explicit SimProfileFiles(SimFileSystem& files) : files_(files) {}

  uint32_t ReadString(const char* section, const char* key, const char* defaultText, char* buffer, uint32_t size,
                      const char* path) override;

 private:
  SimFileSystem& files_;
};

}  // namespace vexa::sim
