#include "platform/win32/win32_library_loader.h"

#include <windows.h>

namespace vexa::win32 {
namespace {

class Win32Library final : public LoadedLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { ::FreeLibrary(module_); }
  Win32Library(const Win32Library&) = delete;
  Win32Library& operator=(const Win32Library&) = delete;

  void* Symbol(const char* name) override {
    return reinterpret_cast<void*>(::GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

}  // namespace

std::unique_ptr<LoadedLibrary> Win32LibraryLoader::Load(const char* path) {
  // With a full path the library's own dependencies are looked for in its folder too.
  HMODULE module = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return nullptr;
  return std::make_unique<Win32Library>(module);
}

bool Win32LibraryLoader::ProgramDirectory(std::string& directory) {
  char path[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A full buffer may hold a cut-off path.
  if (length == 0 || length >= MAX_PATH) return false;
  const std::string program(path, length);
  const size_t separator = program.find_last_of("\\/");
  if (separator == std::string::npos) return false;
  directory = program.substr(0, separator + 1);
  return true;
}

}  // namespace vexa::win32
