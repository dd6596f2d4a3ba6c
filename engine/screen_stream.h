#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/app_settings.h"
#include "engine/capture_host.h"
#include "engine/capture_state.h"
#include "engine/codec_api.h"
#include "engine/usb_transport.h"
#include "platform/screen_source.h"

namespace vexa {

struct ScreenStreamPorts {
  LibraryLoader& libraries;
  Clock& clock;
  Console& console;
  DebugOutput& debug;
  Files& files;
  DeviceInterfaces& deviceInterfaces;
  DeviceFiles& deviceFiles;
};

enum class StreamStart {
  Started,
  NoCodec,   // the codec library or one of its exports is missing
  NoThread,  // the capture thread could not be started
  NoPipes,   // the device's pipes do not open
  NoAnswer,  // the device gave no usable answer to the info query
};

// Streams a screen source to the device, for a program without the mirror
// display or a dialog: the same capture thread, pipeline and transport as
// the tray program, the device's size and chip always from its answer. When
// the device stops taking frames the thread ends and the stream counts as
// lost; a new Start picks it up again.
class ScreenStream {
 public:
  ScreenStream(const ScreenStreamPorts& ports, ScreenSource& screen, int32_t intervalMicroseconds);
  ~ScreenStream();
  ScreenStream(const ScreenStream&) = delete;
  ScreenStream& operator=(const ScreenStream&) = delete;

  // jpeg: JPEG frames; else raw YCbCr by the device's chip and width.
  StreamStart Start(bool jpeg);
  // Ends the capture thread and closes the pipes; nothing is sent.
  void Stop();
  // One device command on the outgoing pipe (0x50: back to mass storage);
  // nonzero when it was written. The thread stays held until Stop or Start.
  int SendDeviceCommand(uint8_t command);

  bool Lost() const { return lost_.load(); }
  // Runs on the capture thread when it gives the device up; set before Start.
  void SetLostHandler(std::function<void()> handler) { lostHandler_ = std::move(handler); }
  void SetFrameObserver(FrameObserver* observer) { host_.SetFrameObserver(observer); }
  const CaptureState& State() const { return state_; }
  int CurrentFrameFormat() const { return host_.CurrentFrameFormat(); }

 private:
  // The capture thread's notice that the device took no frame arrives here
  // instead of at a dialog, and never waits for another thread.
  class Notices final : public WindowMessages {
   public:
    explicit Notices(ScreenStream& stream) : stream_(stream) {}
    intptr_t Send(OsHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void DispatchSentMessages() override {}

   private:
    ScreenStream& stream_;
  };

  static int GrabScreen(CaptureWorker& worker, const uint8_t** image, int32_t* width, int32_t* height,
                        int32_t* stride, int32_t* sourceFormat, int32_t* mirror);
  static int SendFrame(CaptureWorker& worker, const uint8_t* data, int32_t width, int32_t height, int32_t length,
                       int32_t format, OsHandle pipe);
  // A picture smaller than the device's screen in either direction, centred
  // on black at least the screen's size: scaling only ever reduces, so it
  // would otherwise never reach the device.
  ScreenImage PadToDevice(const ScreenImage& shot);

  ScreenSource& screen_;
  int32_t interval_;
  CaptureState state_;
  AppSettings settings_;
  CodecLibrary codec_;
  std::vector<uint8_t> padded_;
  std::atomic<bool> lost_{false};
  std::function<void()> lostHandler_;
  Notices notices_{*this};
  // Ends the capture thread before the codec and the buffers it reads go.
  CaptureThreadHost host_;
  UsbTransport transport_;
};

}  // namespace vexa
