#pragma once

#include <windows.h>

#include <utility>

#include "platform/os_handle.h"

namespace vexa::win32 {

// The one owner of a kernel handle: closes it once, moves but never copies.
// Both null and INVALID_HANDLE_VALUE mean "none", as the API's calls differ in
// which of them they return on failure.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  void Close() {
    if (Valid()) ::CloseHandle(handle_);
    handle_ = nullptr;
  }

  HANDLE handle_ = nullptr;
};

// Handles the ports hand to the core as plain integers.
inline OsHandle ToOsHandle(HANDLE handle) { return reinterpret_cast<OsHandle>(handle); }
inline HANDLE ToHandle(OsHandle handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace vexa::win32
