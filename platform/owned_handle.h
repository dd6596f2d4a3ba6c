#pragma once

#include <functional>
#include <utility>

#include "platform/os_handle.h"

namespace vexa {

// The one owner of a handle a port gave out: it goes back through that
// port's close call exactly once.
class OwnedHandle {
 public:
  using Closer = std::function<void(OsHandle)>;

  OwnedHandle() = default;
  OwnedHandle(OsHandle handle, Closer close) : handle_(handle), close_(std::move(close)) {}
  ~OwnedHandle() { Reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, kInvalidHandle)), close_(std::move(other.close_)) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, kInvalidHandle);
      close_ = std::move(other.close_);
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  OsHandle Get() const { return handle_; }
  bool Valid() const { return handle_ != kInvalidHandle; }
  void Reset() {
    if (handle_ != kInvalidHandle && close_) close_(handle_);
    handle_ = kInvalidHandle;
  }

 private:
  OsHandle handle_ = kInvalidHandle;
  Closer close_;
};

}  // namespace vexa
