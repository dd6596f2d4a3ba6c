#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/os_handle.h"

namespace vexa {

enum DisplayMode : int32_t { kDisplayNone = -1, MirrorFull = 0, MirrorArea = 1, Extension = 2 };
enum FrameFormat : int32_t { FrameJpeg = 1, FrameYuv420SemiPlanar = 2, FrameYuv422Interleaved = 3 };

inline constexpr size_t kInterfacePathCount = 128;
inline constexpr size_t kPathBufferSize = 256;
using PathBuffer = std::array<char, kPathBufferSize>;

// The engine's process-wide state: one instance, owned by the program.
struct CaptureState {
  // Read by the capture thread every frame, changed by the control side.
  std::atomic<int32_t> displayMode{MirrorFull};

  OsHandle inPipe = kInvalidHandle;   // "PIPE00", device to host
  OsHandle outPipe = kInvalidHandle;  // "PIPE01", host to device
  // Entry k holds the path of interface member k - 1; entry 0 stays unused.
  std::array<PathBuffer, kInterfacePathCount> interfacePaths{};
  PathBuffer completeDeviceName{};
  // Keeps a frame header and its data together on the pipe.
  std::mutex sendLock;
};

}  // namespace vexa
