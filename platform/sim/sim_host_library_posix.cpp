/*
 * Opens a host shared library with dlopen and wraps it so lookups go through dlsym and destruction
 * calls dlclose.
 */
#include <dlfcn.h>

#include "platform/sim/sim_host_library.h"

namespace vexa::sim {
namespace {

class HostLibrary final : public LoadedLibrary {
 public:
  explicit HostLibrary(void* handle) : handle_(handle) {}
  ~HostLibrary() override { dlclose(handle_); }
  HostLibrary(const HostLibrary&) = delete;
  HostLibrary& operator=(const HostLibrary&) = delete;
  void* Symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<LoadedLibrary> OpenHostLibrary(const std::string& hostPath) {
  // RTLD_NOW resolves every symbol now, so an unresolvable one fails here with null.
  void* handle = dlopen(hostPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::make_unique<HostLibrary>(handle);
}

}  // namespace vexa::sim
