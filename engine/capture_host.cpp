#include "engine/capture_host.h"

#include <new>
#include <system_error>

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

CaptureThreadHost::~CaptureThreadHost() { EndCaptureThreads(); }

void CaptureThreadHost::EndCaptureThreads() {
  DestroyCaptureWorker(state_.worker);
  JoinLingering();
}

int CaptureThreadHost::StartCaptureThread(OsHandle notifyWindow, int32_t quality, int32_t intervalMicroseconds,
                                          void* callbackContext) {
  // A second start would orphan the running thread with its worker.
  if (state_.worker != nullptr) return -1;
  JoinLingering();
  // Out of memory or threads is the failure this result reports, not an exception.
  try {
    auto worker = std::make_unique<CaptureWorker>();
    worker->notifyWindow = notifyWindow;
    worker->quality = quality;
    worker->intervalMicroseconds = intervalMicroseconds;
    worker->callbackContext = callbackContext;
    if (dumps_ == nullptr) dumps_ = std::make_unique<FrameDumps>(ports_.files, ports_.console, settings_.outPicSum);
    threadContext_ = std::make_unique<CaptureThreadContext>(CaptureThreadContext{
        state_, codec_, ports_.clock, ports_.debug, ports_.displaySettings, ports_.windows,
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

bool CaptureThreadHost::ThreadRuns() const { return state_.worker != nullptr && state_.worker->thread.joinable(); }

bool CaptureThreadHost::HoldRunningThread() {
  if (!ThreadRuns() || state_.worker->pauseState.load() != kRunning) return false;
  PauseCapture();
  return true;
}

int CaptureThreadHost::PauseCapture() {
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

int CaptureThreadHost::ResumeCapture() {
  if (!ThreadRuns()) return 1;
  state_.worker->pauseState = kRunning;
  return 0;
}

int CaptureThreadHost::SetCaptureCallbacks(CaptureWorker* worker, GrabCallback grab, SendCallback send) {
  if (worker != nullptr && worker->thread.joinable()) {
    worker->grab = grab;
    worker->send = send;
  }
  return 0;
}

StreamTarget* CaptureThreadHost::FindTarget(OsHandle pipe) const {
  if (state_.worker == nullptr) return nullptr;
  for (StreamTarget* t = state_.worker->targets.get(); t != nullptr; t = t->next.get()) {
    if (t->pipe == pipe) return t;
  }
  return nullptr;
}

int CaptureThreadHost::AddStreamTarget(CaptureWorker* worker, OsHandle pipe, int32_t width, int32_t height,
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

int CaptureThreadHost::RemoveStreamTarget(CaptureWorker* worker, OsHandle pipe) {
  if (worker == nullptr || !worker->thread.joinable() || pipe == 0 || pipe == kInvalidHandle) return 0;
  PauseCapture();
  for (std::unique_ptr<StreamTarget>* link = &worker->targets; *link != nullptr; link = &(*link)->next) {
    if ((*link)->pipe != pipe) continue;
    *link = std::move((*link)->next);
    break;
  }
  return 0;
}

int CaptureThreadHost::DestroyCaptureWorker(std::unique_ptr<CaptureWorker>& worker) {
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

void CaptureThreadHost::JoinLingering() {
  if (lingering_ == nullptr) return;
  // Its message is still waiting for this thread when nobody pumped since.
  while (lingering_->ended.load() == 0) {
    ports_.windows.DispatchSentMessages();
    ports_.clock.Sleep(1);
  }
  lingering_->thread.join();
  lingering_.reset();
}

int CaptureThreadHost::OpenAndQueryDevice(UsbTransport& transport) {
  if (transport.OpenDevicePipes() == 0) return -1;
  // The query shares the pipe with the frames: the thread is held for it, and
  // left as it was when there is no answer.
  const bool held = HoldRunningThread();
  // Settings from a file are as untrusted as the device's reply.
  if (transport.QueryDeviceInfo(settings_) == 0 || !ValidDeviceSize(settings_.screenWidth, settings_.screenHeight)) {
    if (held) ResumeCapture();
    return 0;
  }
  state_.deviceWidth = settings_.screenWidth;
  state_.deviceHeight = settings_.screenHeight;
  return 1;
}

void CaptureThreadHost::SetStreamMode(int mode, int speed, int chip) {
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

int CaptureThreadHost::CurrentFrameFormat() const {
  return state_.speedMode.load() != 0 ? FrameJpeg : state_.qualityFormat.load();
}

}  // namespace vexa
