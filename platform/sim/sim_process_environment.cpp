/*
 * Answers start-up queries from fields a test sets; CurrentDirectory copies the directory with its
 * terminator and fails on a null buffer or one too small for both.
 */
#include "platform/sim/sim_process_environment.h"

#include <algorithm>

#include "platform/sim/windows_names.h"

namespace vexa::sim {

bool SimProcessEnvironment::CurrentDirectory(char* buffer, size_t size) {
  if (buffer == nullptr || currentDirectory.size() >= size) return false;
  std::copy(currentDirectory.begin(), currentDirectory.end(), buffer);
  buffer[currentDirectory.size()] = '\0';
  return true;
}

bool SimProcessEnvironment::FileExists(const char* path) { return files_.Exists(CollapseSeparators(path)); }

}  // namespace vexa::sim
