#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/capture_state.h"
#include "engine/capture_worker.h"
#include "engine/codec_api.h"
#include "engine/frame_dumps.h"
#include "engine/frame_reuse.h"
#include "engine/scaled_capture.h"

namespace vexa {

inline constexpr int32_t kJpegFrameLimit = 133120;
inline constexpr int32_t kQualityStep = 5;
inline constexpr int32_t kLowestQuality = 1;
// The JPEG encoder's output layout selector the engine always asks for.
inline constexpr int32_t kEncoderFormatRgb888 = 1;

// One frame's pixel work, from the grabbed desktop image to the bytes sent
// for each target, through the codec's entry points. The buffers live from
// frame to frame; a buffer that can't be allocated drops the frames that need it.
class FramePipeline {
 public:
  FramePipeline(const CodecApi& codec, FrameDumps* dumps) : codec_(codec), dumps_(dumps), scaled_(codec) {}
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // Converts the grabbed image into 3-byte pixels in the capture buffer, or,
  // where it gives the same pixels, straight into the images of the target
  // sizes given (the sizes Produce will be asked for). False when the frame
  // is skipped (no image, empty size, unknown source format, or no buffer).
  bool Capture(const uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t sourceFormat,
               int32_t mirror, std::span<const FrameSize> targetSizes = {});

  // The frame for a target of tw x th in `format`: its length, 0 when there
  // is none. The bytes are at Output(). When the capture is byte-identical to
  // the last one, the frame made from it for the same size, format and
  // quality is given again: the same bytes, without scaling or encoding.
  int32_t Produce(int32_t tw, int32_t th, int32_t format, int32_t quality);

  const uint8_t* Output() const { return frame_; }

  // Gives back what the pipeline holds of the codec library (the kept coded
  // bands; made again by the next JPEG frame). Called before the thread may
  // wait on whoever can unload the library: afterwards it must not call it.
  void ReleaseCodecState();
  // The quality of the last JPEG produced.
  int32_t LastQuality() const { return lastQuality_; }

 private:
  // The whole desktop into B; false without memory for it.
  bool CaptureWhole(const uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t sourceFormat,
                    int32_t mirror, bool& unchanged);
  // Whether the capture equals the last one, of the same size.
  bool SameAsPrevious(int32_t step);
  const uint8_t* ScaledSource(int32_t tw, int32_t th);
  int32_t EncodeJpeg(const uint8_t* source, int32_t tw, int32_t th, int32_t quality);
  // The kept bands to code a JPEG's first attempt with, and changedBands_
  // set for it; null to code it without them.
  JpegEncRows* BandsToKeep(int32_t tw, int32_t th);
  // The raw frames in one pass where the library can, else in three over
  // the planar buffers, which are then grown; false without memory for them.
  bool ThreePassBuffers(int32_t tw, int32_t th);
  int32_t PackYuv420(const uint8_t* source, int32_t tw, int32_t th);
  int32_t PackYuv422(const uint8_t* source, int32_t tw, int32_t th);
  int32_t MakeFrame(int32_t tw, int32_t th, int32_t format, int32_t quality);
  // Makes `kept` the output; its length.
  int32_t Send(const FrameReuse::Frame& kept, int32_t format);

  const CodecApi& codec_;
  FrameDumps* dumps_;
  std::vector<uint8_t> capture_;          // B: the grabbed image, step 3 * width
  std::vector<uint8_t> previousCapture_;  // the last frame's B, to tell a still desktop
  std::vector<uint8_t> output_;           // O: where the next frame is made
  const uint8_t* frame_ = nullptr;        // the frame to send: in O or a kept frame
  std::vector<uint8_t> scratch_;          // S: the scaled image, then the YCbCr intermediate
  std::vector<uint8_t> planar_;           // P: full-size Y, Cb and Cr planes, when made in three passes
  int32_t captureWidth_ = 0;
  int32_t captureHeight_ = 0;
  int32_t lastQuality_ = 0;
  int32_t changedRow_ = 0;  // where the capture last differed from the one before
  ScaledCaptures scaled_;   // used instead of B when it is the last capture's form
  bool scaledCapture_ = false;
  FrameReuse reuse_;
  // The coded bands of the last JPEG made keeping them, and whether they are
  // those of the image the scaled capture's changed bands are told against.
  JpegEncRows* keptBands_ = nullptr;
  bool keptBandsCurrent_ = false;
  std::vector<uint8_t> changedBands_;
};

}  // namespace vexa
