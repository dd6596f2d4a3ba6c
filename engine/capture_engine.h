#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "common/app_settings.h"
#include "device/display_control.h"
#include "engine/capture_control.h"
#include "engine/capture_host.h"
#include "engine/capture_state.h"
#include "engine/capture_thread.h"
#include "engine/capture_worker.h"
#include "engine/codec_api.h"
#include "engine/frame_dumps.h"
#include "engine/frame_file.h"
#include "engine/usb_transport.h"
#include "platform/file_mapping.h"
#include "platform/files.h"
#include "platform/library_loader.h"
#include "platform/message_box.h"
#include "platform/window_messages.h"

namespace vexa {

// The one exception of the engine: the pipes could not be opened at a start.
class CaptureStartError : public std::runtime_error {
 public:
  CaptureStartError() : std::runtime_error("2") {}
};

struct EnginePorts {
  LibraryLoader& libraries;
  Clock& clock;
  Console& console;
  DebugOutput& debug;
  FileMapping& fileMapping;
  Files& files;
  DisplaySettings& displaySettings;
  WindowMessages& windows;
  MessageBoxes& messageBoxes;
  DeviceInterfaces& deviceInterfaces;
  DeviceFiles& deviceFiles;
};

// The capture engine's control side: every operation runs on the dialog's
// thread and holds the capture thread (pause handshake) around changes the
// thread must not see half-done.
class CaptureEngine final : public CaptureControl {
 public:
  CaptureEngine(const EnginePorts& ports, CaptureState& state, AppSettings& settings, DisplayControl& display);
  ~CaptureEngine() override;
  CaptureEngine(const CaptureEngine&) = delete;
  CaptureEngine& operator=(const CaptureEngine&) = delete;

  // Loads the codec and starts the capture thread; 0 after showing why not.
  int InitCapture(OsHandle window);
  int StartCaptureThread(OsHandle notifyWindow, int32_t quality, int32_t intervalMicroseconds);
  int PauseCapture() override { return host_.PauseCapture(); }
  int ResumeCapture() { return host_.ResumeCapture(); }
  int SetCaptureCallbacks(CaptureWorker* worker, GrabCallback grab, SendCallback send) {
    return host_.SetCaptureCallbacks(worker, grab, send);
  }
  int AddStreamTarget(CaptureWorker* worker, OsHandle pipe, int32_t width, int32_t height, int32_t format) {
    return host_.AddStreamTarget(worker, pipe, width, height, format);
  }
  int RemoveStreamTarget(CaptureWorker* worker, OsHandle pipe) { return host_.RemoveStreamTarget(worker, pipe); }
  int RemoveStreamTarget(OsHandle pipe) override { return host_.RemoveStreamTarget(pipe); }
  int DestroyCaptureWorker(std::unique_ptr<CaptureWorker>& worker) { return host_.DestroyCaptureWorker(worker); }
  void FinishCaptureStart();
  // Nonzero on success; throws CaptureStartError when the pipes can't be opened.
  int StartCapture();
  int RestartCapture(int reopen, int mode, int speed);
  int SetCaptureMode(int mode, int speed);
  void StopCapture();
  void ReleaseCapture();

  int GetDisplayMode() const;
  int IsSpeedMode() const { return state_.speedMode.load(); }
  int CurrentFrameFormat() const { return host_.CurrentFrameFormat(); }
  void RememberOriginalMode(int atOriginal, int width, int height, int frequency, int bitsPerPel);

  // The capture thread's callbacks the engine installs.
  static int GrabMirrorFrame(CaptureWorker& worker, const uint8_t** image, int32_t* width, int32_t* height,
                             int32_t* stride, int32_t* sourceFormat, int32_t* mirror);
  static int SendFrameToPipe(CaptureWorker& worker, const uint8_t* data, int32_t width, int32_t height,
                             int32_t length, int32_t format, OsHandle pipe);

  // Watches every delivered frame; set before the thread starts.
  void SetFrameObserver(FrameObserver* observer) { host_.SetFrameObserver(observer); }
  FrameFile& FrameFileOf() { return frameFile_; }
  CodecLibrary& Codec() { return codec_; }
  // The bulk pipes, lent for the device commands of the mode switch and the exit.
  DeviceCommandPipes& CommandPipes() { return transport_; }

 private:
  EnginePorts ports_;
  CaptureState& state_;
  AppSettings& settings_;
  DisplayControl& display_;
  CodecLibrary codec_;
  FrameFile frameFile_;
  // Ends the capture thread before the codec and the frame file it reads go.
  CaptureThreadHost host_;
  UsbTransport transport_;
};

}  // namespace vexa
