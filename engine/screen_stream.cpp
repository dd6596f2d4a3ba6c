/*
 * Connects a screen source to the device through the capture thread. Start loads the codec, starts
 * the thread once, queries the device and registers GrabScreen and SendFrame with one target of
 * the device's size. Each frame is padded up to the device's screen before encoding. The
 * WM_ORG_RESOLUTION notice marks the stream lost.
 */
#include "engine/screen_stream.h"

#include <algorithm>
#include <cstring>

namespace vexa {
namespace {

// The notices need a window to go to; the stream has exactly one.
constexpr OsHandle kStreamWindow = 1;

}  // namespace

ScreenStream::ScreenStream(const ScreenStreamPorts& ports, ScreenSource& screen, int32_t intervalMicroseconds)
    : screen_(screen),
      interval_(intervalMicroseconds),
      codec_(ports.libraries, ports.clock),
      host_({ports.clock, ports.console, ports.debug, ports.files, nullptr, notices_}, state_, settings_, codec_.Api()),
      transport_({ports.deviceInterfaces, ports.deviceFiles, ports.console, ports.debug, ports.clock}, state_, host_) {}

ScreenStream::~ScreenStream() {
  Stop();
  // A lingering thread may still send through the transport, which goes before the host.
  host_.EndCaptureThreads();
}

StreamStart ScreenStream::Start(bool jpeg) {
  if (codec_.LoadCodecLibrary(state_.clockEpoch) != 0) return StreamStart::NoCodec;
  if (state_.worker == nullptr) {
    // Lost is cleared only when a new thread is started; a Start that reuses a running thread
    // leaves it as it was.
    lost_ = false;
    if (host_.StartCaptureThread(kStreamWindow, kStartQuality, interval_, this) != 0) return StreamStart::NoThread;
  }
  // The size and chip of the device plugged in now, never those of the last one.
  settings_ = AppSettings{};
  const int opened = host_.OpenAndQueryDevice(transport_);
  // Any failure closes the pipes again; a negative result means they did not open, and zero means
  // the query had no usable answer.
  if (opened <= 0) {
    transport_.CloseDevicePipes();
    return opened < 0 ? StreamStart::NoPipes : StreamStart::NoAnswer;
  }
  host_.SetStreamMode(MirrorFull, jpeg ? 1 : 0, settings_.chipIndex);
  host_.PauseCapture();
  host_.SetCaptureCallbacks(state_.worker.get(), GrabScreen, SendFrame);
  // The device size is read after the query, so the target matches the device plugged in now.
  host_.AddStreamTarget(state_.worker.get(), state_.outPipe, state_.deviceWidth.load(), state_.deviceHeight.load(),
                        host_.CurrentFrameFormat());
  host_.ResumeCapture();
  return StreamStart::Started;
}

void ScreenStream::Stop() {
  host_.DestroyCaptureWorker(state_.worker);
  transport_.CloseDevicePipes();
}

int ScreenStream::SendDeviceCommand(uint8_t command) { return transport_.SendDeviceCommand(command); }

intptr_t ScreenStream::Notices::Send(OsHandle /*window*/, uint32_t message, uintptr_t /*wParam*/,
                                     intptr_t /*lParam*/) {
  if (message != WM_ORG_RESOLUTION) return 0;
  // lost_ is set before the handler runs, so a handler reading Lost sees true; every message
  // returns 0.
  stream_.lost_ = true;
  if (stream_.lostHandler_) stream_.lostHandler_();
  return 0;
}

ScreenImage ScreenStream::PadToDevice(const ScreenImage& shot) {
  const int32_t deviceWidth = state_.deviceWidth.load();
  const int32_t deviceHeight = state_.deviceHeight.load();
  // A picture at least the device's size in both directions is returned untouched, with no copy.
  if (shot.width >= deviceWidth && shot.height >= deviceHeight) return shot;
  ScreenImage padded;
  padded.width = std::max(shot.width, deviceWidth);
  padded.height = std::max(shot.height, deviceHeight);
  padded.stride = padded.width * 4;
  // Zero bytes are the black around the picture. padded_ is reused by each frame, so the returned
  // image lasts only until the next call. E.g. 800x480 on a 1024x600 screen gives 1024x600 with
  // the picture at left 112, top 60.
  padded_.assign(static_cast<size_t>(padded.stride) * static_cast<size_t>(padded.height), 0);
  const int32_t left = (padded.width - shot.width) / 2;
  const int32_t top = (padded.height - shot.height) / 2;
  for (int32_t y = 0; y < shot.height; ++y) {
    std::memcpy(padded_.data() + static_cast<size_t>(padded.stride) * static_cast<size_t>(top + y) + 4 * left,
                shot.pixels + static_cast<size_t>(shot.stride) * static_cast<size_t>(y),
                4 * static_cast<size_t>(shot.width));
  }
  padded.pixels = padded_.data();
  return padded;
}

int ScreenStream::GrabScreen(CaptureWorker& worker, const uint8_t** image, int32_t* width, int32_t* height,
                             int32_t* stride, int32_t* sourceFormat, int32_t* mirror) {
  auto* stream = static_cast<ScreenStream*>(worker.callbackContext);
  ScreenImage shot;
  // A return of 1 reports that nothing usable was grabbed: no picture, an empty one, or rows
  // shorter than 4 bytes per pixel.
  if (!stream->screen_.Grab(shot) || shot.pixels == nullptr || shot.width < 1 || shot.height < 1 ||
      shot.stride < 4 * shot.width) {
    return 1;
  }
  const ScreenImage frame = stream->PadToDevice(shot);
  // Each output is optional; a null pointer is simply not written.
  if (image != nullptr) *image = frame.pixels;
  if (width != nullptr) *width = frame.width;
  if (height != nullptr) *height = frame.height;
  if (stride != nullptr) *stride = frame.stride;
  if (sourceFormat != nullptr) *sourceFormat = SourceRgb32;
  if (mirror != nullptr) *mirror = 0;
  return 0;
}

int ScreenStream::SendFrame(CaptureWorker& worker, const uint8_t* data, int32_t width, int32_t height,
                            int32_t length, int32_t format, OsHandle pipe) {
  auto* stream = static_cast<ScreenStream*>(worker.callbackContext);
  return stream->transport_.SendFrameToPipe(data, width, height, length, format, pipe);
}

}  // namespace vexa
