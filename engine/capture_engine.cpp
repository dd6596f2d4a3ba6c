/*
 * Ties the capture thread to the device transport, the codec library, the mirror display and its
 * mapped frame file. InitCapture loads the codec and starts the thread with this engine as
 * callback context. FinishCaptureStart then installs the two static callbacks and the stream
 * target while the thread is held. StartCapture opens the device, detaches the mirror display and
 * reattaches it at desktop size, then maps its frame file. Mode changes and stops alter the target
 * list only while the thread is held. The callbacks run on the capture thread, read the shared
 * CaptureState and hand frames to the transport.
 */
#include "engine/capture_engine.h"

#include <cstring>

#include "common/program_title.h"

namespace vexa {

// host_ is given codec_.Api() and transport_ is given host_, so each must already be built when
// the next one is made.
CaptureEngine::CaptureEngine(const EnginePorts& ports, CaptureState& state, AppSettings& settings,
                             DisplayControl& display)
    : ports_(ports),
      state_(state),
      settings_(settings),
      display_(display),
      codec_(ports.libraries, ports.clock),
      frameFile_(ports.fileMapping, ports.debug, state),
      host_({ports.clock, ports.console, ports.debug, ports.files, &ports.displaySettings, ports.windows}, state, settings,
            codec_.Api()),
      transport_({ports.deviceInterfaces, ports.deviceFiles, ports.console, ports.debug, ports.clock}, state, host_) {}

// The thread sends through the transport, which goes before the host.
CaptureEngine::~CaptureEngine() { host_.EndCaptureThreads(); }

int CaptureEngine::InitCapture(OsHandle window) {
  if (codec_.LoadCodecLibrary(state_.clockEpoch) != 0) {
    ports_.messageBoxes.ShowMessage("Init error", kProgramTitle, kMbOk);
    return 0;
  }
  if (StartCaptureThread(window, kStartQuality, kFramePeriodMicroseconds) != 0) {
    ports_.messageBoxes.ShowMessage("CaptureInit fail", kProgramTitle, kMbOk);
    return 0;
  }
  // Set only after both the codec and the thread started; GetDisplayMode reports kDisplayNone as
  // 0.
  state_.displayMode = kDisplayNone;
  return 1;
}

int CaptureEngine::StartCaptureThread(OsHandle notifyWindow, int32_t quality, int32_t intervalMicroseconds) {
  return host_.StartCaptureThread(notifyWindow, quality, intervalMicroseconds, this);
}

// Callbacks and the target are changed between pause and resume, so the thread never walks a list
// that is being changed.
void CaptureEngine::FinishCaptureStart() {
  PauseCapture();
  SetCaptureCallbacks(state_.worker.get(), GrabMirrorFrame, SendFrameToPipe);
  AddStreamTarget(state_.worker.get(), state_.outPipe, state_.deviceWidth.load(), state_.deviceHeight.load(),
                  CurrentFrameFormat());
  ResumeCapture();
}

int CaptureEngine::StartCapture() {
  ports_.console.Write("StartCapture entry\n");
  const int opened = host_.OpenAndQueryDevice(transport_);
  // A negative answer throws; 0 returns without touching the display.
  if (opened < 0) throw CaptureStartError();
  if (opened == 0) return 0;
  state_.desktopWidth = ports_.displaySettings.SystemMetric(kSmCxScreen);
  state_.desktopHeight = ports_.displaySettings.SystemMetric(kSmCyScreen);
  host_.SetStreamMode(MirrorFull, settings_.outputNotYuv, settings_.chipIndex);
  ports_.debug.Output("==StartCapture==TIMER \r\n");
  PauseCapture();
  // The mirror is detached and the frame file closed while the thread is held, so no grab reads a
  // closed view. It is then reattached at the system-metric desktop size; 1 comes only when the
  // new frame file maps.
  if (display_.AttachDisplayDevice(0, 0, 0) == 0) return 0;
  frameFile_.CloseFrameFile();
  ResumeCapture();
  if (display_.AttachDisplayDevice(1, state_.desktopWidth.load(), state_.desktopHeight.load()) == 0) return 0;
  return frameFile_.MapFrameFile() != nullptr ? 1 : 0;
}

int CaptureEngine::RestartCapture(int reopen, int mode, int speed) {
  PauseCapture();
  if (reopen != 0) {
    RemoveStreamTarget(state_.worker.get(), state_.outPipe);
    // If reopening fails, 0 is returned with the thread still held and no target registered.
    if (transport_.OpenDevicePipes() == 0) return 0;
    AddStreamTarget(state_.worker.get(), state_.outPipe, state_.deviceWidth.load(), state_.deviceHeight.load(),
                    CurrentFrameFormat());
  } else {
    host_.SetStreamMode(mode, speed, state_.chipClass.load());
    if (StreamTarget* target = host_.FindTarget(state_.outPipe)) target->format = CurrentFrameFormat();
  }
  ResumeCapture();
  return 1;
}

int CaptureEngine::SetCaptureMode(int mode, int speed) {
  const int current = state_.displayMode.load();
  // Same mode and speed change nothing, and mode 3 is accepted without effect. Entering or leaving
  // Extension goes through RestartCapture without reopening; other changes update an existing
  // target's format in place.
  if (mode == current && speed == state_.speedMode.load()) return 1;
  if (mode == 3) return 1;
  if (mode != current && (mode == Extension || current == Extension)) return RestartCapture(0, mode, speed) != 0 ? 1 : 0;
  host_.SetStreamMode(mode, speed, state_.chipClass.load());
  const int32_t format = CurrentFrameFormat();
  if (StreamTarget* target = host_.FindTarget(state_.outPipe)) {
    target->format = format;
    return 1;
  }
  // A new target changes the list the thread walks: hold it for that, and
  // leave it as held as it was.
  const bool held = host_.HoldRunningThread();
  AddStreamTarget(state_.worker.get(), state_.outPipe, state_.deviceWidth.load(), state_.deviceHeight.load(), format);
  if (held) ResumeCapture();
  return 1;
}

void CaptureEngine::StopCapture() {
  // Held first: a frame still on its way would go on to a handle value that
  // may already belong to another file. The thread stays held, as after a
  // device command; the next start resumes it.
  RemoveStreamTarget(state_.worker.get(), state_.outPipe);
  transport_.CloseDevicePipes();
  if (state_.displayMode.load() != kDisplayNone) {
    // displayMode is left as it is here; only the display and its frame file are released.
    display_.AttachDisplayDevice(0, 0, 0);
    frameFile_.CloseFrameFile();
  }
}

void CaptureEngine::ReleaseCapture() {
  // The worker is destroyed and the codec unloaded before the pipes and the display are released.
  DestroyCaptureWorker(state_.worker);
  codec_.UnloadCodecLibrary();
  StopCapture();
}

int CaptureEngine::GetDisplayMode() const {
  // kDisplayNone is reported as 0; any other mode is passed on as it is.
  const int mode = state_.displayMode.load();
  return mode == kDisplayNone ? 0 : mode;
}

void CaptureEngine::RememberOriginalMode(int atOriginal, int width, int height, int frequency, int bitsPerPel) {
  state_.atOriginalResolution = atOriginal;
  state_.SaveOriginalMode({width, height, frequency, bitsPerPel});
}

int CaptureEngine::GrabMirrorFrame(CaptureWorker& worker, const uint8_t** image, int32_t* width, int32_t* height,
                                   int32_t* stride, int32_t* sourceFormat, int32_t* mirror) {
  // callbackContext is the engine given to StartCaptureThread. Return 1 means no frame, 0 a frame
  // described by the outputs.
  const CaptureState& state = static_cast<CaptureEngine*>(worker.callbackContext)->state_;
  const FrameFileView& frame = state.frame;
  const int64_t desktopWidth = state.desktopWidth.load();
  const int64_t desktopHeight = state.desktopHeight.load();
  const uint8_t* pixels = frame.frameView;
  int32_t w = static_cast<int32_t>(desktopWidth);
  int32_t h = static_cast<int32_t>(desktopHeight);
  const int32_t mode = state.displayMode.load();
  // Nothing attaches the virtual display or maps its frame file: Extension
  // has no picture to stream.
  if (mode == Extension) return 1;
  // MirrorArea crops the top-left deviceWidth x deviceHeight of the desktop into areaBuffer, row
  // by row. Example: desktop 1920x1080 and device 800x480 give sourceStep 7,680 and rowBytes
  // 3,200. The buffer must then hold 1,536,000 bytes and the view 7,680*479 + 3,200 = 3,681,920.
  if (mode == MirrorArea) {
    if (pixels == nullptr) return 1;
    w = state.deviceWidth.load();
    h = state.deviceHeight.load();
    const uint64_t sourceStep = 4 * static_cast<uint64_t>(desktopWidth);
    const uint64_t rowBytes = 4 * static_cast<uint64_t>(w);
    // The crop must lie inside the desktop, the mapped view and the buffer.
    if (w < 1 || h < 1 || w > desktopWidth || h > desktopHeight ||
        rowBytes * static_cast<uint64_t>(h) > worker.areaBuffer.size() ||
        sourceStep * static_cast<uint64_t>(h - 1) + rowBytes > frame.viewSize) {
      return 1;
    }
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(worker.areaBuffer.data() + rowBytes * static_cast<uint64_t>(y), pixels + sourceStep * y, rowBytes);
    }
    pixels = worker.areaBuffer.data();
  } else if (desktopWidth < 1 || desktopHeight < 1 ||
             4 * static_cast<uint64_t>(desktopWidth) * static_cast<uint64_t>(desktopHeight) > frame.viewSize) {
    // A view shorter than the desktop gives no image instead of a read past its end.
    pixels = nullptr;
  }
  if (image != nullptr) *image = pixels;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  // Every frame is described as 4 bytes per pixel in the swapped 4-channel source format and never
  // mirrored.
  if (stride != nullptr) *stride = w * 4;
  if (sourceFormat != nullptr) *sourceFormat = SourceSwappedC4;
  if (mirror != nullptr) *mirror = 0;
  return 0;
}

int CaptureEngine::SendFrameToPipe(CaptureWorker& worker, const uint8_t* data, int32_t width, int32_t height,
                                   int32_t length, int32_t format, OsHandle pipe) {
  // The frame goes on unchanged to the transport, which decides the result.
  auto* engine = static_cast<CaptureEngine*>(worker.callbackContext);
  return engine->transport_.SendFrameToPipe(data, width, height, length, format, pipe);
}

}  // namespace vexa
