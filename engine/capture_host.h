#pragma once

#include <cstdint>
#include <memory>

#include "common/app_settings.h"
#include "engine/capture_control.h"
#include "engine/capture_state.h"
#include "engine/capture_thread.h"
#include "engine/capture_worker.h"
#include "engine/codec_api.h"
#include "engine/frame_dumps.h"
#include "engine/usb_transport.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/debug_output.h"
#include "platform/display_settings.h"
#include "platform/files.h"
#include "platform/window_messages.h"

namespace vexa {

inline constexpr int32_t kFramePeriodMicroseconds = 33333;
inline constexpr int32_t kStartQuality = 90;

struct CaptureHostPorts {
  Clock& clock;
  Console& console;
  DebugOutput& debug;
  Files& files;
  // Null where nothing ever changes the desktop's display mode: a failed
  // send then always stops the thread.
  DisplaySettings* displaySettings;
  WindowMessages& windows;
};

// The capture thread's control side, whatever the frames come from: starting
// and ending the thread, the pause handshake, the stream targets and the
// stream mode. The tray program's engine and the Linux program both run
// their capture thread through one of these.
class CaptureThreadHost final : public CaptureControl {
 public:
  CaptureThreadHost(const CaptureHostPorts& ports, CaptureState& state, AppSettings& settings, const CodecApi& codec)
      : ports_(ports), state_(state), settings_(settings), codec_(codec) {}
  ~CaptureThreadHost() override;
  CaptureThreadHost(const CaptureThreadHost&) = delete;
  CaptureThreadHost& operator=(const CaptureThreadHost&) = delete;

  // callbackContext: what the grab and send callbacks work on.
  int StartCaptureThread(OsHandle notifyWindow, int32_t quality, int32_t intervalMicroseconds, void* callbackContext);
  int PauseCapture() override;
  int ResumeCapture();
  // Pauses the thread when it runs; true when it did, so the caller resumes it.
  bool HoldRunningThread();
  int SetCaptureCallbacks(CaptureWorker* worker, GrabCallback grab, SendCallback send);
  int AddStreamTarget(CaptureWorker* worker, OsHandle pipe, int32_t width, int32_t height, int32_t format);
  int RemoveStreamTarget(CaptureWorker* worker, OsHandle pipe);
  int RemoveStreamTarget(OsHandle pipe) override { return RemoveStreamTarget(state_.worker.get(), pipe); }
  int DestroyCaptureWorker(std::unique_ptr<CaptureWorker>& worker);
  // Ends the running thread and joins any lingering one. Owners call it before
  // the objects the thread's callbacks use are destroyed.
  void EndCaptureThreads();
  StreamTarget* FindTarget(OsHandle pipe) const;

  // The first steps of every start: the pipes opened and the device asked
  // for its size and chip (unless the settings give them). -1 when the pipes
  // can't be opened; 0 when there is no usable answer, the thread left as
  // held as it was; 1 with the device's size in the state.
  int OpenAndQueryDevice(UsbTransport& transport);
  void SetStreamMode(int mode, int speed, int chip);
  int CurrentFrameFormat() const;

  // Watches every delivered frame; set before the thread starts.
  void SetFrameObserver(FrameObserver* observer) { observer_ = observer; }

 private:
  bool ThreadRuns() const;
  // Joins a lingering thread, handling the message it may still be sending.
  void JoinLingering();

  CaptureHostPorts ports_;
  CaptureState& state_;
  AppSettings& settings_;
  const CodecApi& codec_;
  std::unique_ptr<FrameDumps> dumps_;  // its counters last the whole run
  FrameObserver* observer_ = nullptr;
  std::unique_ptr<CaptureThreadContext> threadContext_;
  // A worker whose thread was inside a message to the dialog when it was
  // destroyed; kept until that thread has ended.
  std::unique_ptr<CaptureWorker> lingering_;
};

}  // namespace vexa
