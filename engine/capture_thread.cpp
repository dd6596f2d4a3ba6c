#include "engine/capture_thread.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "engine/frame_pipeline.h"
#include "engine/tick_grid.h"

namespace vexa {
namespace {

constexpr uint32_t kDmFieldsSavedMode = kDmBitsPerPel | kDmPelsWidth | kDmPelsHeight | kDmDisplayFrequency;
// When the current mode can't be read the restore still names size, depth and position.
constexpr uint32_t kDmFieldsUnreadMode = kDmPelsWidth | kDmPelsHeight | kDmBitsPerPel | kDmPosition;
constexpr uint32_t kRestoreSettleMilliseconds = 2500;

class FrameLoop {
 public:
  FrameLoop(CaptureWorker& worker, const CaptureThreadContext& context)
      : worker_(worker),
        context_(context),
        state_(context.state),
        grid_(context.clock, context.state.clockEpoch, worker.intervalMicroseconds),
        pipeline_(context.codec, context.dumps) {}

  void Run() {
    while (worker_.stopRequested.load() == 0) {
      if (worker_.pauseState.load() != kRunning) {
        // Only a pending request is acknowledged: a resume that came in
        // meanwhile must not be overwritten.
        int32_t requested = kPauseRequested;
        worker_.pauseState.compare_exchange_strong(requested, kPaused);
        context_.clock.Sleep(1);
        continue;
      }
      if (!grid_.Due()) {
        context_.clock.Sleep(1);
        continue;
      }
      // Unpaced, a pass without frame work would otherwise spin a core.
      if (worker_.grab == nullptr || !RunFrame()) context_.clock.Sleep(1);
    }
  }

 private:
  // False when the grab step has no frame or the frame is skipped.
  bool GrabAndConvert() {
    std::lock_guard<std::mutex> lock(state_.frameLock);
    const uint8_t* image = nullptr;
    int32_t width = 0, height = 0, stride = 0, sourceFormat = 0, mirror = 0;
    if (worker_.grab(worker_, &image, &width, &height, &stride, &sourceFormat, &mirror) != 0) return false;
    // The view is only valid under the lock, so the pipeline is told now
    // which sizes the frames will be made at.
    return pipeline_.Capture(image, width, height, stride, sourceFormat, mirror, TargetSizes());
  }

  // The targets' sizes, each once; none (the whole desktop is converted)
  // when there is no memory for the list.
  std::span<const FrameSize> TargetSizes() {
    targetSizes_.clear();
    try {
      for (const StreamTarget* t = worker_.targets.get(); t != nullptr; t = t->next.get()) {
        const FrameSize size{t->width, t->height};
        if (std::find(targetSizes_.begin(), targetSizes_.end(), size) == targetSizes_.end())
          targetSizes_.push_back(size);
      }
    } catch (const std::bad_alloc&) {
      return {};
    }
    return targetSizes_;
  }

  // False when there was no frame to work on.
  bool RunFrame() {
    frameStart_ = grid_.ElapsedMicroseconds();
    if (!GrabAndConvert()) return false;
    for (StreamTarget* t = worker_.targets.get(); t != nullptr; t = t->next.get()) t->done = 0;
    for (;;) {
      StreamTarget* first = worker_.targets.get();
      while (first != nullptr && first->done != 0) first = first->next.get();
      if (first == nullptr) return true;
      const int32_t tw = first->width;
      const int32_t th = first->height;
      const int32_t format = first->format.load();
      const int32_t length = pipeline_.Produce(tw, th, format, worker_.quality);
      producedAfter_ = grid_.ElapsedMicroseconds() - frameStart_;
      if (!Deliver(*first, tw, th, format, length)) return true;
    }
  }

  // Sends the frame to every target still waiting for this size and format;
  // false when the frame was abandoned.
  bool Deliver(StreamTarget& first, int32_t tw, int32_t th, int32_t format, int32_t length) {
    for (StreamTarget* t = &first; t != nullptr; t = t->next.get()) {
      const bool matches = t == &first || (t->done == 0 && t->width == tw && t->height == th && t->format.load() == format);
      if (!matches) continue;
      t->done = 1;
      if (worker_.send == nullptr || length == 0) continue;
      if (worker_.send(worker_, pipeline_.Output(), tw, th, length, format, t->pipe) != 0) {
        if (!ReactToFailedSend()) return false;
        continue;
      }
      Report(format, length);
    }
    return true;
  }

  void Report(int32_t format, int32_t length) {
    if (context_.observer == nullptr) return;
    const int32_t quality = format == FrameJpeg ? pipeline_.LastQuality() : 0;
    context_.observer->FrameDelivered({format, length, quality, producedAfter_});
  }

  // At the original resolution the thread stops and tells the dialog; in the
  // 1:1 mode it first puts the desktop back into its saved mode. False: the
  // frame is abandoned, as the dialog may have changed the targets meanwhile.
  bool ReactToFailedSend() {
    if (state_.atOriginalResolution.load() != 0 || context_.displaySettings == nullptr) {
      context_.debug.Output("go to stop \r\n");
      // From here on the thread touches nothing the control side owns, so a
      // dialog that is waiting for it (or handling the message) need not wait:
      // the codec library may be unloaded while it does.
      pipeline_.ReleaseCodecState();
      worker_.deviceLost = 1;
      // A stop already requested means the dialog may have seen no loss and
      // be joining this thread: a message now would wait for it forever.
      if (worker_.stopRequested.exchange(1) != 0) return false;
      context_.clock.Sleep(10);
      context_.windows.Send(worker_.notifyWindow, WM_ORG_RESOLUTION, 0, 0);
      return false;
    }
    RestoreSavedMode();
    return false;
  }

  void RestoreSavedMode() {
    context_.debug.Output("change resloution ===1====\r\n");
    DevMode mode;
    mode.size = kDevModeSize;
    if (context_.displaySettings->ReadSettings(nullptr, SettingsSource::Current, mode)) {
      const SavedMode saved = state_.SavedOriginalMode();
      mode.bitsPerPel = static_cast<uint32_t>(saved.bitsPerPel);
      mode.pelsWidth = static_cast<uint32_t>(saved.width);
      mode.pelsHeight = static_cast<uint32_t>(saved.height);
      mode.displayFrequency = static_cast<uint32_t>(saved.frequency);
      mode.fields = kDmFieldsSavedMode;
    } else {
      mode = DevMode{};
      mode.size = kDevModeSize;
      mode.fields = kDmFieldsUnreadMode;
    }
    // Marked before the stop is looked at, so a dialog ending the engine
    // either sees the mark or this thread sees its stop. A dialog that sees
    // it may unload the codec library before this thread ends.
    pipeline_.ReleaseCodecState();
    worker_.changingMode = 1;
    if (worker_.stopRequested.load() == 0) ChangeToSavedMode(mode);
    worker_.changingMode = 0;
  }

  void ChangeToSavedMode(const DevMode& mode) {
    if (context_.displaySettings->ChangeSettings(nullptr, mode, 0) == kDispChangeSuccessful) {
      context_.debug.Output("------------go--------------- \r\n");
      context_.displaySettings->ChangeSettings(nullptr, mode, kCdsUpdateRegistry);
      state_.atOriginalResolution = 1;
      context_.clock.Sleep(kRestoreSettleMilliseconds);
    } else {
      state_.atOriginalResolution = 0;
    }
  }

  CaptureWorker& worker_;
  const CaptureThreadContext& context_;
  CaptureState& state_;
  TickGrid grid_;
  FramePipeline pipeline_;
  std::vector<FrameSize> targetSizes_;
  int64_t frameStart_ = 0;
  int64_t producedAfter_ = 0;  // from the grab to the frame ready to send
};

bool AllocateAreaBuffer(CaptureWorker& worker) {
  try {
    worker.areaBuffer.assign(kAreaBufferSize, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

int CaptureThreadProc(CaptureWorker& worker, const CaptureThreadContext& context) {
  int result = 1;
  if (AllocateAreaBuffer(worker)) {
    {
      FrameLoop loop(worker, context);
      loop.Run();
      worker.exited = 1;
    }
    std::vector<uint8_t>().swap(worker.areaBuffer);
    result = 0;
  }
  worker.ended = 1;
  return result;
}

}  // namespace vexa
