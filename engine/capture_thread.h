#pragma once

#include <cstdint>

#include "common/window_message_ids.h"
#include "engine/capture_state.h"
#include "engine/capture_worker.h"
#include "engine/codec_api.h"
#include "engine/frame_dumps.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/display_settings.h"
#include "platform/window_messages.h"

namespace vexa {

// What one delivered frame cost, for whoever watches the stream (the demo).
struct FrameReport {
  int32_t format = 0;
  int32_t length = 0;
  int32_t quality = 0;        // of the JPEG sent; 0 for raw frames
  int64_t pipelineMicroseconds = 0;  // from the grab to the frame ready to send
};

class FrameObserver {
 public:
  virtual ~FrameObserver() = default;
  virtual void FrameDelivered(const FrameReport& report) = 0;
};

// Everything the capture thread works with besides its worker record.
struct CaptureThreadContext {
  CaptureState& state;
  const CodecApi& codec;
  Clock& clock;
  DebugOutput& debug;
  // Null where nothing changes the desktop's display mode (the Linux
  // program): a failed send then always stops the thread.
  DisplaySettings* displaySettings;
  WindowMessages& windows;
  FrameDumps* dumps;         // null when the debug dumps are off
  FrameObserver* observer;   // may be null
};

// The frame loop: 0 after a normal end, 1 when the area buffer can't be had.
int CaptureThreadProc(CaptureWorker& worker, const CaptureThreadContext& context);

}  // namespace vexa
