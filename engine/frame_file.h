#pragma once

#include <cstdint>

#include "engine/capture_state.h"
#include "platform/debug_output.h"
#include "platform/file_mapping.h"

namespace vexa {

inline constexpr char kFrameFilePath[] = "C:\\auxmirr.dat";

// The frame file the mirror display driver keeps, mapped read-only.
class FrameFile {
 public:
  FrameFile(FileMapping& mapping, DebugOutput& debug, CaptureState& state)
      : mapping_(mapping), debug_(debug), state_(state) {}

  // The view's address, or null when the file can't be opened or mapped.
  const uint8_t* MapFrameFile();
  // Nonzero when the file handle was closed, 0 when there was none. Waits
  // for a capture thread that is reading the view.
  int CloseFrameFile();

 private:
  // CloseFrameFile's work, with the frame lock already held.
  int Release();

  FileMapping& mapping_;
  DebugOutput& debug_;
  CaptureState& state_;
};

}  // namespace vexa
