/*
 * Loads shared libraries with dlopen, each one owned by a DlLibrary that closes it when destroyed,
 * and finds the program's folder by reading the /proc/self/exe link.
 */
#include "platform/linux/linux_library_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace vexa {
namespace {

// Owns one dlopen handle; copying is deleted so that two objects never close the same handle.
class DlLibrary final : public LoadedLibrary {
 public:
  explicit DlLibrary(void* handle) : handle_(handle) {}
  ~DlLibrary() override { dlclose(handle_); }
  DlLibrary(const DlLibrary&) = delete;
  DlLibrary& operator=(const DlLibrary&) = delete;

  // dlsym gives null when the library has no such symbol.
  void* Symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<LoadedLibrary> LinuxLibraryLoader::Load(const char* path) {
  // RTLD_NOW resolves every symbol at load, so a missing one fails here instead of at its first
  // call; RTLD_LOCAL keeps this library's symbols from serving libraries loaded later.
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  return std::make_unique<DlLibrary>(handle);
}

bool LinuxLibraryLoader::ProgramDirectory(std::string& directory) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  // A full buffer may hold a truncated path.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(path)) return false;
  // readlink adds no terminating zero, so the returned length bounds the copy.
  directory.assign(path, static_cast<size_t>(length));
  const size_t slash = directory.rfind('/');
  if (slash == std::string::npos) return false;
  // The trailing slash is kept: /opt/tool/bin/run becomes /opt/tool/bin/.
  directory.resize(slash + 1);
  return true;
}

}  // namespace vexa
