/*
 * Maps the driver's shared frame file and releases it, keeping the file, mapping and view in
 * state_.frame. Both public methods hold state_.frameLock, so a capture thread reading the view is
 * waited for before anything is unmapped.
 */
#include "engine/frame_file.h"

namespace vexa {

const uint8_t* FrameFile::MapFrameFile() {
  std::lock_guard<std::mutex> lock(state_.frameLock);
  // A second map without a close in between must not leak the first.
  Release();
  FrameFileView& frame = state_.frame;
  frame.frameFile = mapping_.OpenShared(kFrameFilePath);
  if (frame.frameFile == kInvalidHandle) {
    debug_.Output("=====auxmirr  2=====\r\n");
    return nullptr;
  }
  frame.frameMapping = mapping_.CreateMapping(frame.frameFile);
  debug_.Output("=====auxmirr  1 =====\r\n");
  // A failed mapping leaves the file handle open in state_.frame; the next map or close releases
  // it.
  if (frame.frameMapping == kInvalidHandle) {
    debug_.Output("=====auxmirr  4 =====\r\n");
    return nullptr;
  }
  debug_.Output("=====auxmirr  3 =====\r\n");
  frame.frameView = mapping_.MapView(frame.frameMapping, frame.viewSize);
  // A failed view resets viewSize so no size is left standing without a view.
  if (frame.frameView == nullptr) frame.viewSize = 0;
  return frame.frameView;
}

int FrameFile::CloseFrameFile() {
  std::lock_guard<std::mutex> lock(state_.frameLock);
  return Release();
}

// Undoes the steps in reverse order of creation; the result reports only the file handle, 0 when
// there was none or closing it failed.
int FrameFile::Release() {
  FrameFileView& frame = state_.frame;
  if (frame.frameView != nullptr) {
    mapping_.UnmapView(frame.frameView);
    frame.frameView = nullptr;
    frame.viewSize = 0;
  }
  if (frame.frameMapping != kInvalidHandle) {
    mapping_.CloseHandle(frame.frameMapping);
    frame.frameMapping = kInvalidHandle;
  }
  if (frame.frameFile == kInvalidHandle) return 0;
  const bool closed = mapping_.CloseHandle(frame.frameFile);
  frame.frameFile = kInvalidHandle;
  return closed ? 1 : 0;
}

}  // namespace vexa
