// On Windows the machine's own libraries load through the real loader.
#include "platform/sim/sim_host_library.h"
#include "platform/win32/win32_library_loader.h"

namespace vexa::sim {

std::unique_ptr<LoadedLibrary> OpenHostLibrary(const std::string& hostPath) {
  return win32::Win32LibraryLoader().Load(hostPath.c_str());
}

}  // namespace vexa::sim
