#include "engine/frame_pipeline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace vexa {
namespace {

// Whole 16x16 blocks of 3-byte pixels covering w x h.
size_t BlockBytes(int32_t width, int32_t height) {
  return static_cast<size_t>((height + 15) / 16) * static_cast<size_t>((width + 15) / 16) * 768;
}

size_t Rgb888Bytes(int32_t width, int32_t height) {
  return 3 * static_cast<size_t>(width) * static_cast<size_t>(height);
}

// Resizes to exactly `size` bytes, zero-filled; false (and empty) when the
// memory is not there.
bool Allocate(std::vector<uint8_t>& buffer, size_t size) {
  try {
    std::vector<uint8_t>().swap(buffer);
    buffer.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    std::vector<uint8_t>().swap(buffer);
    return false;
  }
}

bool GrowTo(std::vector<uint8_t>& buffer, size_t size) { return buffer.size() >= size || Allocate(buffer, size); }

// Bytes of a frame of `format` at w x h for the raw YCbCr formats.
int64_t RawFrameLength(int32_t format, int32_t width, int32_t height) {
  const int64_t pixels = static_cast<int64_t>(width) * height;
  if (format == FrameYuv420SemiPlanar) return (3 * pixels) / 2;
  if (format == FrameYuv422Interleaved) return 2 * pixels;
  return 0;
}

// A raw frame's length once its last conversion gave `status`: none when the
// conversion failed (a target too small for the format's subsampling), as
// the buffer then holds no frame but whatever was there before.
int32_t Packed(int32_t status, int32_t length) { return status < 0 ? 0 : length; }

}  // namespace

FramePipeline::~FramePipeline() { ReleaseCodecState(); }

void FramePipeline::ReleaseCodecState() {
  if (keptBands_ != nullptr) codec_.JpegEncRowsRelease(keptBands_);
  keptBands_ = nullptr;
  keptBandsCurrent_ = false;
}

bool FramePipeline::Capture(const uint8_t* image, int32_t width, int32_t height, int32_t stride, int32_t sourceFormat,
                            int32_t mirror, std::span<const FrameSize> targetSizes) {
  if (image == nullptr || width < 1 || height < 1) return false;
  if (sourceFormat != SourceRgb32 && sourceFormat != SourceRgb888 && sourceFormat != SourceSwappedC4) return false;
  // A mirrored desktop, and one whose converted image is still to be dumped,
  // need the whole image.
  const bool dumpsLeft = dumps_ != nullptr && dumps_->BitmapsLeft();
  const bool scaled =
      sourceFormat == SourceSwappedC4 && mirror == 0 && !dumpsLeft && scaled_.Apply(width, height, targetSizes);
  bool unchanged = false;
  if (scaled) {
    // B and its predecessor would tell a still desktop against a stale image
    // once the whole capture comes back; freed, they can't.
    std::vector<uint8_t>().swap(capture_);
    std::vector<uint8_t>().swap(previousCapture_);
    if (!scaled_.Capture(image, width, height, stride, targetSizes, unchanged)) {
      captureWidth_ = 0;
      return false;
    }
    unchanged = unchanged && scaledCapture_;
  } else {
    scaled_.Clear();
    if (!CaptureWhole(image, width, height, stride, sourceFormat, mirror, unchanged)) {
      captureWidth_ = 0;
      return false;
    }
  }
  scaledCapture_ = scaled;
  reuse_.NextCapture(unchanged);
  captureWidth_ = width;
  captureHeight_ = height;
  return true;
}

bool FramePipeline::CaptureWhole(const uint8_t* image, int32_t width, int32_t height, int32_t stride,
                                 int32_t sourceFormat, int32_t mirror, bool& unchanged) {
  const size_t size = BlockBytes(width, height);
  // B and the last frame's B take turns, so telling a still desktop costs a
  // comparison and no copy.
  capture_.swap(previousCapture_);
  if (capture_.size() != size && !Allocate(capture_, size)) return false;
  uint8_t* b = capture_.data();
  const int32_t step = 3 * width;
  if (sourceFormat == SourceRgb32) {
    codec_.RGB32ToRGB888(image, stride, b, step, width, height);
  } else if (sourceFormat == SourceRgb888) {
    codec_.FastCopyRGB888(image, stride, b, step, width, height);
  } else {
    codec_.SwapC4ToC3(image, stride, b, step, width, height, kMirrorChannelOrder);
  }
  if (mirror != 0) codec_.MirrorRGB888(b, step, width, height, 0);
  if (dumps_ != nullptr) dumps_->DumpBitmap(b, width, height, 0, 0, step);
  unchanged =
      width == captureWidth_ && height == captureHeight_ && previousCapture_.size() == size && SameAsPrevious(step);
  return true;
}

bool FramePipeline::SameAsPrevious(int32_t step) {
  // From the row where the last change was found: what moved on the desktop
  // (a window being dragged, a video, the cursor) is likely still moving, so
  // a changed desktop is told after a few rows instead of most of them.
  const size_t rowBytes = static_cast<size_t>(step);
  for (int32_t i = 0; i < captureHeight_; ++i) {
    const int32_t y = (changedRow_ + i) % captureHeight_;
    const size_t offset = rowBytes * static_cast<size_t>(y);
    if (std::memcmp(capture_.data() + offset, previousCapture_.data() + offset, rowBytes) != 0) {
      changedRow_ = y;
      return false;
    }
  }
  return true;
}

const uint8_t* FramePipeline::ScaledSource(int32_t tw, int32_t th) {
  if (scaledCapture_) return scaled_.Find({tw, th});
  if (tw == captureWidth_ && th == captureHeight_) return capture_.data();
  if (scratch_.empty()) return nullptr;
  // Supersampling only reduces; a target larger than the capture in either
  // direction (the 1:1 mode on a wide device) is enlarged bilinearly instead
  // of being sent stale content.
  const bool enlarges = tw > captureWidth_ || th > captureHeight_;
  const int32_t filter = enlarges ? RASTRUM_RESIZE_BILINEAR : RASTRUM_RESIZE_SUPERSAMPLE;
  const int32_t result = codec_.ResizeC3(capture_.data(), 3 * captureWidth_, captureWidth_, captureHeight_,
                                         scratch_.data(), 3 * tw, tw, th, filter);
  return result < 0 ? nullptr : scratch_.data();
}

int32_t FramePipeline::Produce(int32_t tw, int32_t th, int32_t format, int32_t quality) {
  frame_ = output_.data();
  if (captureWidth_ < 1 || tw < 1 || th < 1) return 0;
  const FrameReuse::Kind kind{tw, th, format, quality};
  if (const FrameReuse::Frame* kept = reuse_.Find(kind)) {
    const int32_t length = Send(*kept, format);
    if (format == FrameJpeg && dumps_ != nullptr) dumps_->DumpJpeg(frame_, length);
    return length;
  }
  const bool room = GrowTo(output_, Rgb888Bytes(tw, th));
  frame_ = output_.data();
  if (!room) return 0;
  const int32_t length = MakeFrame(tw, th, format, quality);
  if (length <= 0) return length;
  // The frame's buffer moves into the kept frame; O gets the one kept before.
  const FrameReuse::Frame* kept = reuse_.Keep(kind, output_, length, format == FrameJpeg ? lastQuality_ : 0);
  return kept == nullptr ? length : Send(*kept, format);
}

int32_t FramePipeline::Send(const FrameReuse::Frame& kept, int32_t format) {
  frame_ = kept.bytes.data();
  if (format == FrameJpeg) lastQuality_ = kept.quality;
  return kept.length;
}

int32_t FramePipeline::MakeFrame(int32_t tw, int32_t th, int32_t format, int32_t quality) {
  GrowTo(scratch_, BlockBytes(tw, th));
  const uint8_t* source = ScaledSource(tw, th);
  if (source == nullptr) return 0;
  if (format == FrameJpeg) return EncodeJpeg(source, tw, th, quality);
  if (format == FrameYuv420SemiPlanar) return PackYuv420(source, tw, th);
  if (format == FrameYuv422Interleaved) return PackYuv422(source, tw, th);
  return 0;
}

int32_t FramePipeline::EncodeJpeg(const uint8_t* source, int32_t tw, int32_t th, int32_t quality) {
  const int32_t capacity = static_cast<int32_t>(std::min<size_t>(output_.size(), INT32_MAX));
  int32_t q = quality;
  JpegEncContext* encoder = nullptr;
  if (codec_.JpegEncInit(&encoder, tw, th, kEncoderFormatRgb888, q) != 0) return 0;
  // Only the first attempt keeps its bands: the next frame starts at the same
  // quality again.
  JpegEncRows* keep = BandsToKeep(tw, th);
  for (;;) {
    int32_t length;
    if (keep != nullptr) {
      const uint8_t* changed = keptBandsCurrent_ ? changedBands_.data() : nullptr;
      length = codec_.JpegEncEncodeRGB888Rows(encoder, keep, source, 3 * tw, changed, output_.data(), capacity);
      keptBandsCurrent_ = length > 0;
      keep = nullptr;
    } else {
      length = codec_.JpegEncEncodeRGB888(encoder, source, 3 * tw, output_.data(), capacity);
    }
    codec_.JpegEncRelease(encoder);
    lastQuality_ = q;
    // An encoder error (or a count past the buffer) is no frame, never a length.
    if (length < 0 || length > capacity) return 0;
    if (length <= kJpegFrameLimit) {
      if (dumps_ != nullptr) dumps_->DumpJpeg(output_.data(), length);
      return length;
    }
    // Still too large at the lowest quality: drop the frame rather than send
    // one the device can't hold.
    if (q <= kLowestQuality) return 0;
    q = std::max(q - kQualityStep, kLowestQuality);
    encoder = nullptr;
    if (codec_.JpegEncInit(&encoder, tw, th, kEncoderFormatRgb888, q) != 0) return length;
  }
}

JpegEncRows* FramePipeline::BandsToKeep(int32_t tw, int32_t th) {
  const bool bound = codec_.JpegEncRowsInit != nullptr && codec_.JpegEncEncodeRGB888Rows != nullptr &&
                     codec_.JpegEncRowsRelease != nullptr;
  // Only the scaled capture tells which bands changed. When all of them did
  // (a desktop new throughout) the frame is coded plainly, at less cost, and
  // the bands are kept again from the next frame on.
  if (!bound || !scaledCapture_ || !scaled_.TakeChangedBands({tw, th}, changedBands_) ||
      std::all_of(changedBands_.begin(), changedBands_.end(), [](uint8_t band) { return band != 0; })) {
    keptBandsCurrent_ = false;
    return nullptr;
  }
  if (keptBands_ == nullptr && codec_.JpegEncRowsInit(&keptBands_) != 0) keptBands_ = nullptr;
  return keptBands_;
}

bool FramePipeline::ThreePassBuffers(int32_t tw, int32_t th) {
  GrowTo(planar_, BlockBytes(tw, th));
  return !scratch_.empty() && !planar_.empty();
}

int32_t FramePipeline::PackYuv420(const uint8_t* source, int32_t tw, int32_t th) {
  const size_t plane = static_cast<size_t>(tw) * static_cast<size_t>(th);
  const int32_t length = static_cast<int32_t>(RawFrameLength(FrameYuv420SemiPlanar, tw, th));
  uint8_t* o = output_.data();
  if (codec_.RGB888ToYCbCr420SemiPlanarJPEG != nullptr) {
    return Packed(codec_.RGB888ToYCbCr420SemiPlanarJPEG(source, 3 * tw, o, tw, o + plane, 2 * (tw / 2), tw, th),
                  length);
  }
  if (!ThreePassBuffers(tw, th)) return 0;
  const int32_t hw = tw / 2;
  const size_t hh = static_cast<size_t>(th / 2);
  uint8_t* p = planar_.data();
  uint8_t* s = scratch_.data();
  if (codec_.RGB888ToYCbCr444PlanarJPEG(source, 3 * tw, p, p + plane, p + 2 * plane, tw, tw, th) < 0) return 0;
  if (codec_.YCbCr444PlanarTo420Planar(p, tw, p + plane, tw, p + 2 * plane, tw, s, tw, s + plane, hw,
                                       s + plane + static_cast<size_t>(hw) * hh, hw, tw, th) < 0) {
    return 0;
  }
  return Packed(codec_.YCbCr420PlanarToSemiPlanar(s, tw, s + plane, hw, s + plane + static_cast<size_t>(hw) * hh, hw, o,
                                                  tw, o + plane, 2 * hw, tw, th),
                length);
}

int32_t FramePipeline::PackYuv422(const uint8_t* source, int32_t tw, int32_t th) {
  const int32_t length = static_cast<int32_t>(RawFrameLength(FrameYuv422Interleaved, tw, th));
  if (codec_.RGB888ToYCbCr422InterleavedJPEG != nullptr) {
    return Packed(codec_.RGB888ToYCbCr422InterleavedJPEG(source, 3 * tw, output_.data(), 2 * tw, tw, th), length);
  }
  if (!ThreePassBuffers(tw, th)) return 0;
  const size_t plane = static_cast<size_t>(tw) * static_cast<size_t>(th);
  const int32_t hw = tw / 2;
  const size_t crOffset = static_cast<size_t>(th) * static_cast<size_t>(tw + hw);
  uint8_t* p = planar_.data();
  uint8_t* s = scratch_.data();
  if (codec_.RGB888ToYCbCr444PlanarJPEG(source, 3 * tw, p, p + plane, p + 2 * plane, tw, tw, th) < 0) return 0;
  if (codec_.YCbCr444PlanarTo422Planar(p, tw, p + plane, tw, p + 2 * plane, tw, s, tw, s + plane, hw, s + crOffset, hw,
                                       tw, th) < 0) {
    return 0;
  }
  return Packed(
      codec_.YCbCr422PlanarToInterleaved(s, tw, s + plane, hw, s + crOffset, hw, output_.data(), 2 * tw, tw, th),
      length);
}

}  // namespace vexa
