#include "engine/capture_engine.h"

#include <cstring>
#include <new>
#include <system_error>

#include "common/program_title.h"

namespace vexa {
namespace {

constexpr int kExitWaits = 21;
constexpr uint32_t kExitWaitMilliseconds = 10;

// The thread gave the device up (it only tells the dialog and ends), or its
// change of the display mode is being announced to the dialog.
bool ThreadWaitsOnDialog(const CaptureWorker& worker) {
  return worker.deviceLost.load() != 0 || worker.changingMode.load() != 0;
}

bool ThreadGone(const CaptureWorker& worker) {
  return worker.ended.load() != 0 || worker.exited.load() != 0 || ThreadWaitsOnDialog(worker);
}

}  // namespace

CaptureEngine::CaptureEngine(const EnginePorts& ports, CaptureState& state, AppSettings& settings,
                             DisplayControl& display)
    : ports_(ports),
      state_(state),
      settings_(settings),
      display_(display),
      codec_(ports.libraries, ports.clock),
      frameFile_(ports.fileMapping, ports.debug, state),
      transport_({ports.deviceInterfaces, ports.deviceFiles, ports.console, ports.debug, ports.clock}, state, *this) {}

CaptureEngine::~CaptureEngine() {
  DestroyCaptureWorker(state_.worker);
  JoinLingering();
}

int CaptureEngine::InitCapture(OsHandle window) {
  if (codec_.LoadCodecLibrary(state_.clockEpoch) != 0) {
    ports_.messageBoxes.ShowMessage("Init error", kProgramTitle, kMbOk);
    return 0;
  }
  if (StartCaptureThread(window, kStartQuality, kFramePeriodMicroseconds) != 0) {
    ports_.messageBoxes.ShowMessage("CaptureInit fail", kProgramTitle, kMbOk);
    return 0;
  }
  state_.displayMode = kDisplayNone;
  return 1;
}

int CaptureEngine::StartCaptureThread(OsHandle notifyWindow, int32_t quality, int32_t intervalMicroseconds) {
  // A second start would orphan the running thread with its worker.
  if (state_.worker != nullptr) return -1;
  JoinLingering();
  // Out of memory or threads is the failure this result reports, not an exception.
  try {
    auto worker = std::make_unique<CaptureWorker>();
    worker->notifyWindow = notifyWindow;
    worker->quality = quality;
    worker->intervalMicroseconds = intervalMicroseconds;
    worker->callbackContext = this;
    if (dumps_ == nullptr) dumps_ = std::make_unique<FrameDumps>(ports_.files, ports_.console, settings_.outPicSum);
    threadContext_ = std::make_unique<CaptureThreadContext>(CaptureThreadContext{
        state_, codec_.Api(), ports_.clock, ports_.debug, ports_.displaySettings, ports_.windows,
        settings_.debugEnabled != 0 ? dumps_.get() : nullptr, observer_});
    CaptureWorker& record = *worker;
    const CaptureThreadContext& context = *threadContext_;
    worker->thread = std::thread([&record, &context] { CaptureThreadProc(record, context); });
    state_.worker = std::move(worker);
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::system_error&) {
    return -1;
  }
  return 0;
}

bool CaptureEngine::ThreadRuns() const { return state_.worker != nullptr && state_.worker->thread.joinable(); }

bool CaptureEngine::HoldRunningThread() {
  if (!ThreadRuns() || state_.worker->pauseState.load() != kRunning) return false;
  PauseCapture();
  return true;
}

int CaptureEngine::PauseCapture() {
  if (!ThreadRuns()) return 1;
  CaptureWorker& worker = *state_.worker;
  if (worker.pauseState.load() != kPaused) {
    worker.pauseState = kPauseRequested;
    // A thread that has ended, or gave the device up and may be waiting for
    // this very thread in its message, will never acknowledge; it does no
    // more frame work either.
    while (worker.pauseState.load() != kPaused && !ThreadGone(worker)) ports_.clock.Sleep(1);
  }
  return 0;
}

int CaptureEngine::ResumeCapture() {
  if (!ThreadRuns()) return 1;
  state_.worker->pauseState = kRunning;
  return 0;
}

int CaptureEngine::SetCaptureCallbacks(CaptureWorker* worker, GrabCallback grab, SendCallback send) {
  if (worker != nullptr && worker->thread.joinable()) {
    worker->grab = grab;
    worker->send = send;
  }
  return 0;
}

StreamTarget* CaptureEngine::FindTarget(OsHandle pipe) const {
  if (state_.worker == nullptr) return nullptr;
  for (StreamTarget* t = state_.worker->targets.get(); t != nullptr; t = t->next.get()) {
    if (t->pipe == pipe) return t;
  }
  return nullptr;
}

int CaptureEngine::AddStreamTarget(CaptureWorker* worker, OsHandle pipe, int32_t width, int32_t height,
                                   int32_t format) {
  if (worker == nullptr || !worker->thread.joinable() || pipe == 0 || pipe == kInvalidHandle || width <= 0 ||
      height <= 0 || format == 0) {
    return 0;
  }
  for (StreamTarget* t = worker->targets.get(); t != nullptr; t = t->next.get()) {
    if (t->pipe != pipe) continue;
    t->width = width;
    t->height = height;
    t->format = format;
    return 0;
  }
  auto target = std::unique_ptr<StreamTarget>(new (std::nothrow) StreamTarget);
  if (target == nullptr) return 0;
  target->pipe = pipe;
  target->width = width;
  target->height = height;
  target->format = format;
  target->next = std::move(worker->targets);
  worker->targets = std::move(target);
  return 0;
}

int CaptureEngine::RemoveStreamTarget(CaptureWorker* worker, OsHandle pipe) {
  if (worker == nullptr || !worker->thread.joinable() || pipe == 0 || pipe == kInvalidHandle) return 0;
  PauseCapture();
  for (std::unique_ptr<StreamTarget>* link = &worker->targets; *link != nullptr; link = &(*link)->next) {
    if ((*link)->pipe != pipe) continue;
    *link = std::move((*link)->next);
    break;
  }
  return 0;
}

int CaptureEngine::DestroyCaptureWorker(std::unique_ptr<CaptureWorker>& worker) {
  if (worker == nullptr) return 0;
  // Out of the state first: a message handled meanwhile may release the
  // engine again, and must find nothing left to destroy.
  std::unique_ptr<CaptureWorker> dying = std::move(worker);
  if (dying->thread.joinable()) {
    dying->stopRequested = 1;
    for (int wait = 0; wait < kExitWaits && dying->exited.load() == 0 && dying->ended.load() == 0; ++wait) {
      ports_.console.Write("wait exit!\n");
      ports_.clock.Sleep(kExitWaitMilliseconds);
    }
  }
  // A thread inside a message to the dialog may be waiting for this very
  // call to return (the handler releasing the engine); it ends right after,
  // touching only its own record, and is joined at the next start or at the
  // end. The thread marks such a wait before it looks at the stop, so any
  // other thread has seen the stop and ends on its own: it is joined before
  // its targets go, as the waits above may be over before it has ended.
  const bool mayWaitForUs = dying->thread.joinable() && ThreadWaitsOnDialog(*dying) && dying->ended.load() == 0;
  if (dying->thread.joinable() && !mayWaitForUs) dying->thread.join();
  while (dying->targets != nullptr) {
    dying->targets = std::move(dying->targets->next);
    ports_.console.Write("wait exit2!\n");
  }
  if (!mayWaitForUs) return 0;
  JoinLingering();
  lingering_ = std::move(dying);
  return 0;
}

void CaptureEngine::JoinLingering() {
  if (lingering_ == nullptr) return;
  // Its message is still waiting for this thread when nobody pumped since.
  while (lingering_->ended.load() == 0) {
    ports_.windows.DispatchSentMessages();
    ports_.clock.Sleep(1);
  }
  lingering_->thread.join();
  lingering_.reset();
}

void CaptureEngine::FinishCaptureStart() {
  PauseCapture();
  SetCaptureCallbacks(state_.worker.get(), GrabMirrorFrame, SendFrameToPipe);
  AddStreamTarget(state_.worker.get(), state_.outPipe, state_.deviceWidth.load(), state_.deviceHeight.load(),
                  CurrentFrameFormat());
  ResumeCapture();
}

void CaptureEngine::SetStreamMode(int mode, int speed, int chip) {
  state_.displayMode = mode;
  state_.chipClass = chip;
  if (speed != 0) {
    state_.speedMode = speed;
    return;
  }
  state_.speedMode = 0;
  const bool wide = state_.deviceWidth.load() >= 720;
  state_.qualityFormat = chip == 0 && wide ? FrameYuv422Interleaved : FrameYuv420SemiPlanar;
}

void CaptureEngine::SetDeviceSize(int width, int height) {
  state_.deviceWidth = width;
  state_.deviceHeight = height;
}

int CaptureEngine::StartCapture() {
  ports_.console.Write("StartCapture entry\n");
  if (transport_.OpenDevicePipes() == 0) throw CaptureStartError();
  // The query shares the pipe with the frames: the thread is held for it, and
  // left as it was when the start ends here.
  const bool held = HoldRunningThread();
  // Settings from a file are as untrusted as the device's reply.
  if (transport_.QueryDeviceInfo(settings_) == 0 || !ValidDeviceSize(settings_.screenWidth, settings_.screenHeight)) {
    if (held) ResumeCapture();
    return 0;
  }
  SetDeviceSize(settings_.screenWidth, settings_.screenHeight);
  state_.desktopWidth = ports_.displaySettings.SystemMetric(kSmCxScreen);
  state_.desktopHeight = ports_.displaySettings.SystemMetric(kSmCyScreen);
  SetStreamMode(MirrorFull, settings_.outputNotYuv, settings_.chipIndex);
  ports_.debug.Output("==StartCapture==TIMER \r\n");
  PauseCapture();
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
    if (transport_.OpenDevicePipes() == 0) return 0;
    AddStreamTarget(state_.worker.get(), state_.outPipe, state_.deviceWidth.load(), state_.deviceHeight.load(),
                    CurrentFrameFormat());
  } else {
    SetStreamMode(mode, speed, state_.chipClass.load());
    if (StreamTarget* target = FindTarget(state_.outPipe)) target->format = CurrentFrameFormat();
  }
  ResumeCapture();
  return 1;
}

int CaptureEngine::SetCaptureMode(int mode, int speed) {
  const int current = state_.displayMode.load();
  if (mode == current && speed == state_.speedMode.load()) return 1;
  if (mode == 3) return 1;
  if (mode != current && (mode == Extension || current == Extension)) return RestartCapture(0, mode, speed) != 0 ? 1 : 0;
  SetStreamMode(mode, speed, state_.chipClass.load());
  const int32_t format = CurrentFrameFormat();
  if (StreamTarget* target = FindTarget(state_.outPipe)) {
    target->format = format;
    return 1;
  }
  // A new target changes the list the thread walks: hold it for that, and
  // leave it as held as it was.
  const bool held = HoldRunningThread();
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
    display_.AttachDisplayDevice(0, 0, 0);
    frameFile_.CloseFrameFile();
  }
}

void CaptureEngine::ReleaseCapture() {
  DestroyCaptureWorker(state_.worker);
  codec_.UnloadCodecLibrary();
  StopCapture();
}

int CaptureEngine::GetDisplayMode() const {
  const int mode = state_.displayMode.load();
  return mode == kDisplayNone ? 0 : mode;
}

int CaptureEngine::CurrentFrameFormat() const {
  return state_.speedMode.load() != 0 ? FrameJpeg : state_.qualityFormat.load();
}

void CaptureEngine::RememberOriginalMode(int atOriginal, int width, int height, int frequency, int bitsPerPel) {
  state_.atOriginalResolution = atOriginal;
  state_.SaveOriginalMode({width, height, frequency, bitsPerPel});
}

int CaptureEngine::GrabMirrorFrame(CaptureWorker& worker, const uint8_t** image, int32_t* width, int32_t* height,
                                   int32_t* stride, int32_t* sourceFormat, int32_t* mirror) {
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
  if (stride != nullptr) *stride = w * 4;
  if (sourceFormat != nullptr) *sourceFormat = SourceSwappedC4;
  if (mirror != nullptr) *mirror = 0;
  return 0;
}

int CaptureEngine::SendFrameToPipe(CaptureWorker& worker, const uint8_t* data, int32_t width, int32_t height,
                                   int32_t length, int32_t format, OsHandle pipe) {
  auto* engine = static_cast<CaptureEngine*>(worker.callbackContext);
  return engine->transport_.SendFrameToPipe(data, width, height, length, format, pipe);
}

}  // namespace vexa
