#pragma once

#include "platform/os_handle.h"

namespace vexa {

// What the transport asks of the capture engine before it takes the pipes away.
class CaptureControl {
 public:
  virtual ~CaptureControl() = default;
  // Holds the capture thread between frames and waits until it is held.
  virtual int PauseCapture() = 0;
  // Unregisters the stream target of that pipe (the thread stays paused).
  virtual int RemoveStreamTarget(OsHandle pipe) = 0;
};

}  // namespace vexa
