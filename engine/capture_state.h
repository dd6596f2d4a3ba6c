#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/capture_modes.h"
#include "engine/capture_worker.h"
#include "platform/os_handle.h"

namespace vexa {

inline constexpr size_t kInterfacePathCount = 128;
inline constexpr size_t kPathBufferSize = 256;
using PathBuffer = std::array<char, kPathBufferSize>;

// The shared frame file as mapped: the view and how many bytes it holds.
struct FrameFileView {
  OsHandle frameFile = kInvalidHandle;
  OsHandle frameMapping = kInvalidHandle;
  const uint8_t* frameView = nullptr;
  uint64_t viewSize = 0;
};

// The DEVMODEA fields of a display mode the engine may have to restore.
struct SavedMode {
  int32_t width = 0;
  int32_t height = 0;
  int32_t frequency = 0;
  int32_t bitsPerPel = 0;

  bool Empty() const { return width == 0 && height == 0 && frequency == 0 && bitsPerPel == 0; }
};

// The engine's process-wide state: one instance, owned by the program.
// Fields the capture thread reads while the control side may change them
// are atomics; the frame file's view is guarded by frameLock.
struct CaptureState {
  std::atomic<int32_t> displayMode{MirrorFull};
  std::atomic<int32_t> speedMode{0};
  std::atomic<int32_t> qualityFormat{0};
  std::atomic<int32_t> chipClass{0};
  std::atomic<int32_t> deviceWidth{0};
  std::atomic<int32_t> deviceHeight{0};
  std::atomic<int32_t> desktopWidth{0};
  std::atomic<int32_t> desktopHeight{0};
  std::atomic<int32_t> atOriginalResolution{0};
  // The primary display's original mode, written by the dialog and read by
  // a restore on the capture thread: one record, always whole.
  SavedMode SavedOriginalMode() const {
    std::lock_guard<std::mutex> lock(savedModeLock);
    return savedMode;
  }
  void SaveOriginalMode(const SavedMode& mode) {
    std::lock_guard<std::mutex> lock(savedModeLock);
    savedMode = mode;
  }
  std::unique_ptr<CaptureWorker> worker;
  int64_t clockEpoch = 0;

  // The capture thread holds frameLock from taking the view to the end of
  // the colour conversion, so the view is never unmapped under its reads.
  std::mutex frameLock;
  FrameFileView frame;

  OsHandle inPipe = kInvalidHandle;   // "PIPE00", device to host
  OsHandle outPipe = kInvalidHandle;  // "PIPE01", host to device
  // Entry k holds the path of interface member k - 1; entry 0 stays unused.
  std::array<PathBuffer, kInterfacePathCount> interfacePaths{};
  PathBuffer completeDeviceName{};
  // Keeps a frame header and its data together on the pipe.
  std::mutex sendLock;

 private:
  mutable std::mutex savedModeLock;
  SavedMode savedMode;
};

}  // namespace vexa
