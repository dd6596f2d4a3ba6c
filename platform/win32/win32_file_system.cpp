#include "platform/win32/win32_file_system.h"

#include <windows.h>

namespace vexa::win32 {
namespace {

// Looked up at run time: kernel32 of 32-bit Windows XP lacks them.
using DisableRedirectionFunction = BOOL(WINAPI*)(PVOID*);
using RevertRedirectionFunction = BOOL(WINAPI*)(PVOID);

template <typename Function>
Function Kernel32Function(const char* name) {
  HMODULE kernel = ::GetModuleHandleA("kernel32");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name)));
}

// The calling thread's file system redirection, off for the guard's life.
// Off means nothing where Windows redirects nothing (the functions are
// missing, or fail outside WOW64).
class RedirectionOff {
 public:
  RedirectionOff()
      : revert_(Kernel32Function<RevertRedirectionFunction>("Wow64RevertWow64FsRedirection")) {
    const auto disable = Kernel32Function<DisableRedirectionFunction>("Wow64DisableWow64FsRedirection");
    off_ = disable != nullptr && revert_ != nullptr && disable(&oldValue_);
  }
  // Loading a library while it is off would find the wrong one, so it is
  // turned back on at once.
  ~RedirectionOff() {
    if (off_) revert_(oldValue_);
  }
  RedirectionOff(const RedirectionOff&) = delete;
  RedirectionOff& operator=(const RedirectionOff&) = delete;

 private:
  RevertRedirectionFunction revert_;
  PVOID oldValue_ = nullptr;
  bool off_ = false;
};

}  // namespace

bool Win32FileSystem::Exists(const char* path) { return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool Win32FileSystem::Delete(const char* path) { return ::DeleteFileA(path) != FALSE; }

bool Win32FileSystem::DeleteUnredirected(const char* path) {
  const RedirectionOff off;
  return ::DeleteFileA(path) != FALSE;
}

bool Win32FileSystem::SetNormalAttributes(const char* path) {
  return ::SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool Win32FileSystem::Copy(const char* from, const char* to) { return ::CopyFileA(from, to, FALSE) != FALSE; }

}  // namespace vexa::win32
