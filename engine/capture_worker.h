#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/os_handle.h"

namespace vexa {

struct CaptureWorker;

enum SourceFormat : int32_t { SourceRgb32 = 1, SourceRgb888 = 2, SourceSwappedC4 = 3 };
// SwapC4ToC3's order for SourceSwappedC4: the mirror driver stores green,
// blue, red, fourth byte.
inline constexpr int32_t kMirrorChannelOrder[3] = {1, 0, 2};

// The grab callback: 0 with an image in the out-parameters (each may be
// null), anything else when there is no frame.
using GrabCallback = int (*)(CaptureWorker& worker, const uint8_t** image, int32_t* width, int32_t* height,
                             int32_t* stride, int32_t* sourceFormat, int32_t* mirror);
// The send callback: 0 when the frame went out, -1 when it did not.
using SendCallback = int (*)(CaptureWorker& worker, const uint8_t* data, int32_t width, int32_t height,
                             int32_t length, int32_t format, OsHandle pipe);

// One destination pipe. Size and list links change only while the thread is
// held; the format may change between frames without holding it.
struct StreamTarget {
  OsHandle pipe = 0;
  std::atomic<int32_t> format{0};
  int32_t width = 0;
  int32_t height = 0;
  int32_t done = 0;
  std::unique_ptr<StreamTarget> next;
};

enum PauseState : int32_t { kRunning = 0, kPauseRequested = 1, kPaused = 2 };

inline constexpr size_t kAreaBufferSize = 16 * 1024 * 1024;

// The record the control side shares with the capture thread.
struct CaptureWorker {
  GrabCallback grab = nullptr;
  SendCallback send = nullptr;
  void* callbackContext = nullptr;  // what the callbacks work on (the engine)
  int32_t intervalMicroseconds = 0;
  int32_t quality = 0;
  std::unique_ptr<StreamTarget> targets;
  OsHandle notifyWindow = 0;
  std::thread thread;
  std::atomic<int32_t> exited{0};
  std::atomic<int32_t> stopRequested{0};
  std::atomic<int32_t> pauseState{kRunning};
  // Set by the thread when it gives the device up: from then on it only
  // tells the dialog and ends, touching nothing the control side owns.
  std::atomic<int32_t> deviceLost{0};
  // Set while the thread changes the display mode: Windows announces the
  // change to the dialog, which may hold the thread meanwhile. Until the
  // frame loop starts over the thread touches nothing the control side owns,
  // so it counts as held.
  std::atomic<int32_t> changingMode{0};
  // Set as the thread procedure's last step, whichever way it ends.
  std::atomic<int32_t> ended{0};
  // The MirrorArea crop; allocated and freed by the capture thread.
  std::vector<uint8_t> areaBuffer;
};

}  // namespace vexa
