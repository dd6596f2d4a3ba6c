/*
 * Implements the codec entry points in memory for engine tests. Most entry points log their name
 * and integer arguments into the FakeCodec reached through a global pointer; the row digest and
 * the rows-encoder init and release do not. Only the scaling, channel swapping, digests and JPEG
 * output touch bytes. FakeCodec's constructor makes itself the active codec and its destructor
 * clears the pointer, so one must be alive whenever the engine calls an entry. Api hands the
 * functions out as a CodecApi, and Symbols maps export names to them for a simulated library
 * loader, leaving out one name on request.
 */
#include "fake_codec.h"

#include <algorithm>
#include <cstring>

namespace vexa::test {
namespace {

// The entry points report to this codec. Only FakeCodec's constructor and destructor set or clear
// it, so with two alive the later one receives the calls until either is destroyed.
FakeCodec* active = nullptr;

// FakeEncInit hands this out as the encoder context; only quality is read back, by the two RGB
// encode functions.
struct FakeEncoder {
  int32_t width;
  int32_t height;
  int32_t quality;
};

int32_t FakeInit() {
  ActiveFakeCodec().Record({"ImgLibInitStatic", {}});
  // Init succeeds or fails as the test sets initResult.
  return ActiveFakeCodec().initResult;
}

// Nearest-pixel scaling of 3-byte pixels, or of 4-byte ones into 3-byte
// ones in `order`: enough to see which picture ends up where.
template <int kBytes>
int32_t FakeScale(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                  int32_t dstStep, int32_t dstWidth, int32_t dstHeight, int32_t mode, const int32_t* order) {
  // Like the real one, supersampling can't enlarge.
  if (mode == RASTRUM_RESIZE_SUPERSAMPLE && (dstWidth > srcWidth || dstHeight > srcHeight)) return -22;
  // Each output pixel takes the source pixel at the proportional position. With 800 source columns
  // and 400 output ones, output column 3 reads source column 3*800/400 = 6. The order array picks
  // which source bytes become the three output bytes.
  for (int32_t y = 0; y < dstHeight; ++y) {
    for (int32_t x = 0; x < dstWidth; ++x) {
      const uint8_t* from = src + (y * srcHeight / dstHeight) * srcStep + (x * srcWidth / dstWidth) * kBytes;
      for (int k = 0; k < 3; ++k) dst[y * dstStep + x * 3 + k] = from[order[k]];
    }
  }
  // Any other mode, or a supersample that does not enlarge, returns 0.
  return 0;
}

int32_t FakeResize(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                   int32_t dstStep, int32_t dstWidth, int32_t dstHeight, int32_t mode) {
  ActiveFakeCodec().Record({"ResizeC3", {srcStep, srcWidth, srcHeight, dstStep, dstWidth, dstHeight, mode}});
  // The identity order keeps 3-byte pixels as they are.
  static constexpr int32_t kKept[3] = {0, 1, 2};
  return FakeScale<3>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, mode, kKept);
}

int32_t FakeResizeSwap(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                       int32_t dstStep, int32_t dstWidth, int32_t dstHeight, int32_t mode, const int32_t* order) {
  ActiveFakeCodec().Record({"ResizeSwapC4ToC3", {srcStep, srcWidth, srcHeight, dstStep, dstWidth, dstHeight, mode,
                                                 order[0], order[1], order[2]}});
  return FakeScale<4>(src, srcStep, srcWidth, srcHeight, dst, dstStep, dstWidth, dstHeight, mode, order);
}

// Records step, width, height and mode and leaves the pixels as they are.
int32_t FakeMirror(uint8_t*, int32_t step, int32_t width, int32_t height, int32_t mode) {
  ActiveFakeCodec().Record({"MirrorRGB888", {step, width, height, mode}});
  return 0;
}

// Like the other recording-only conversions, this writes no output bytes, so the destination keeps
// what it held.
int32_t FakeCopy3(const uint8_t*, int32_t srcStep, uint8_t*, int32_t dstStep, int32_t width, int32_t height) {
  ActiveFakeCodec().Record({"FastCopyRGB888", {srcStep, dstStep, width, height}});
  return 0;
}

int32_t FakeRgb32(const uint8_t*, int32_t srcStep, uint8_t*, int32_t dstStep, int32_t width, int32_t height) {
  ActiveFakeCodec().Record({"RGB32ToRGB888", {srcStep, dstStep, width, height}});
  return 0;
}

int32_t FakeSwap(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t width, int32_t height,
                 const int32_t* order) {
  ActiveFakeCodec().Record({"SwapC4ToC3", {srcStep, dstStep, width, height, order[0], order[1], order[2]}});
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // Each destination pixel takes three bytes of the 4-byte source pixel as chosen by order.
      // For example, order {2,1,0} reverses the first three bytes and drops the fourth.
      for (int k = 0; k < 3; ++k) dst[y * dstStep + x * 3 + k] = src[y * srcStep + x * 4 + order[k]];
    }
  }
  return 0;
}

int32_t FakeToYcc444(const uint8_t*, int32_t srcStep, uint8_t*, uint8_t*, uint8_t*, int32_t dstStep, int32_t width,
                     int32_t height) {
  ActiveFakeCodec().Record({"RGB888ToYCbCr444PlanarJPEG", {srcStep, dstStep, width, height}});
  return 0;
}

int32_t FakeTo422(const uint8_t*, int32_t a, const uint8_t*, int32_t b, const uint8_t*, int32_t c, uint8_t*, int32_t d,
                  uint8_t*, int32_t e, uint8_t*, int32_t f, int32_t width, int32_t height) {
  ActiveFakeCodec().Record({"YCbCr444PlanarTo422Planar", {a, b, c, d, e, f, width, height}});
  return 0;
}

int32_t FakeTo420(const uint8_t*, int32_t a, const uint8_t*, int32_t b, const uint8_t*, int32_t c, uint8_t*, int32_t d,
                  uint8_t*, int32_t e, uint8_t*, int32_t f, int32_t width, int32_t height) {
  ActiveFakeCodec().Record({"YCbCr444PlanarTo420Planar", {a, b, c, d, e, f, width, height}});
  return 0;
}

int32_t FakeInterleave(const uint8_t*, int32_t a, const uint8_t*, int32_t b, const uint8_t*, int32_t c, uint8_t*,
                       int32_t d, int32_t width, int32_t height) {
  ActiveFakeCodec().Record({"YCbCr422PlanarToInterleaved", {a, b, c, d, width, height}});
  return 0;
}

int32_t FakeSemiPlanar(const uint8_t*, int32_t a, const uint8_t*, int32_t b, const uint8_t*, int32_t c, uint8_t*,
                       int32_t d, uint8_t*, int32_t e, int32_t width, int32_t height) {
  ActiveFakeCodec().Record({"YCbCr420PlanarToSemiPlanar", {a, b, c, d, e, width, height}});
  return 0;
}

int32_t FakeTo422Interleaved(const uint8_t*, int32_t srcStep, uint8_t*, int32_t dstStep, int32_t width,
                             int32_t height) {
  ActiveFakeCodec().Record({"RGB888ToYCbCr422InterleavedJPEG", {srcStep, dstStep, width, height}});
  return 0;
}

// The last argument is where the Cb, Cr plane lies from the Y plane's start.
int32_t FakeTo420SemiPlanar(const uint8_t*, int32_t srcStep, uint8_t* y, int32_t yStep, uint8_t* cbcr,
                            int32_t cbcrStep, int32_t width, int32_t height) {
  ActiveFakeCodec().Record(
      {"RGB888ToYCbCr420SemiPlanarJPEG", {srcStep, yStep, cbcrStep, width, height, cbcr - y}});
  return 0;
}

// Not recorded, as it makes no pixels: a digest of each row's bytes (FNV-1a)
// in the first word, so that rows differ exactly when their bytes do on the
// small desktops of the tests.
int32_t FakeDigestRows(const uint8_t* src, int32_t srcStep, int32_t width, int32_t height, const uint32_t*,
                       uint64_t* digests) {
  // Each row fills RASTRUM_ROW_DIGEST_WORDS words, so digests advances by that many per row; the
  // uint32_t table argument is ignored.
  for (int32_t y = 0; y < height; ++y, digests += RASTRUM_ROW_DIGEST_WORDS) {
    const uint8_t* row = src + static_cast<ptrdiff_t>(srcStep) * y;
    uint64_t hash = 0xCBF29CE484222325u;
    // Only the 4*width pixel bytes are hashed, so bytes in the row padding past them never change
    // a digest.
    for (int32_t i = 0; i < 4 * width; ++i) hash = (hash ^ row[i]) * 0x100000001B3u;
    // The remaining words are zeroed, so comparing whole digests depends on the hash alone.
    std::fill(digests, digests + RASTRUM_ROW_DIGEST_WORDS, 0);
    digests[0] = hash;
  }
  return 0;
}

int32_t FakeEncInit(JpegEncContext** context, int32_t width, int32_t height, int32_t format, int32_t quality) {
  FakeCodec& codec = ActiveFakeCodec();
  codec.Record({"JpegEncInit", {width, height, format, quality}});
  // A quality equal to failJpegInitAtQuality fails with -1 before any context is made or written.
  if (quality == codec.failJpegInitAtQuality) return -1;
  *context = reinterpret_cast<JpegEncContext*>(new FakeEncoder{width, height, quality});
  return 0;
}

int32_t FakeEncRelease(JpegEncContext* context) {
  ActiveFakeCodec().Record({"JpegEncRelease", {}});
  // Frees the FakeEncoder made by FakeEncInit; only contexts made there may be passed.
  delete reinterpret_cast<FakeEncoder*>(context);
  return 0;
}

int32_t FakeEncYcc(JpegEncContext*, const uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                   uint8_t*, int32_t) {
  ActiveFakeCodec().Record({"JpegEncEncodeYCbCr420Planar", {}});
  // This always fails, so any YCbCr 4:2:0 encode through it gets an error back.
  return -1;
}

int32_t FakeEncRgb(JpegEncContext* context, const uint8_t*, int32_t srcStep, uint8_t* dst, int32_t capacity) {
  FakeCodec& codec = ActiveFakeCodec();
  const auto* encoder = reinterpret_cast<FakeEncoder*>(context);
  codec.Record({"JpegEncEncodeRGB888", {srcStep, capacity, encoder->quality}});
  const int32_t length = codec.jpegLength(encoder->quality);
  // Writes min(length, capacity) bytes of the quality value but returns the full length. A length
  // above capacity therefore reaches the caller without overrunning the buffer, and a zero or
  // negative length writes nothing.
  if (length > 0) std::memset(dst, encoder->quality, static_cast<size_t>(std::min(length, capacity)));
  return length;
}

// Keeps nothing: the frame is that of FakeEncRgb, recorded under its own name.
int32_t FakeEncRowsInit(JpegEncRows** rows) {
  *rows = reinterpret_cast<JpegEncRows*>(new char);
  // The rows state is one byte, allocated only so that FakeEncRowsRelease can free it.
  return 0;
}

int32_t FakeEncRgbRows(JpegEncContext* context, JpegEncRows*, const uint8_t*, int32_t srcStep, const uint8_t*,
                       uint8_t* dst, int32_t capacity) {
  FakeCodec& codec = ActiveFakeCodec();
  const auto* encoder = reinterpret_cast<FakeEncoder*>(context);
  codec.Record({"JpegEncEncodeRGB888Rows", {srcStep, capacity, encoder->quality}});
  const int32_t length = codec.jpegLength(encoder->quality);
  if (length > 0) std::memset(dst, encoder->quality, static_cast<size_t>(std::min(length, capacity)));
  return length;
}

int32_t FakeEncRowsRelease(JpegEncRows* rows) {
  delete reinterpret_cast<char*>(rows);
  return 0;
}

}  // namespace

// The newest FakeCodec becomes the one every entry point reports to.
FakeCodec::FakeCodec() { active = this; }
// Destroying any FakeCodec clears the pointer, so no entry point may run after this.
FakeCodec::~FakeCodec() { active = nullptr; }

FakeCodec& ActiveFakeCodec() { return *active; }

void FakeCodec::Record(CodecCall call) {
  // Record and Calls share mutex_, since the engine may call codec functions from its own thread
  // while the test reads them.
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(std::move(call));
}

std::vector<CodecCall> FakeCodec::Calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so callers can scan it while new calls are still being recorded.
  return calls_;
}

std::vector<CodecCall> FakeCodec::CallsTo(const std::string& name) const {
  std::vector<CodecCall> matching;
  for (const CodecCall& call : Calls()) {
    // Keeps the recorded order, so a test can check the sequence of calls to one function.
    if (call.name == name) matching.push_back(call);
  }
  return matching;
}

CodecApi FakeCodec::Api() const {
  CodecApi api;
  api.ImgLibInitStatic = FakeInit;
  api.ResizeC3 = FakeResize;
  api.ResizeSwapC4ToC3 = FakeResizeSwap;
  api.MirrorRGB888 = FakeMirror;
  api.FastCopyRGB888 = FakeCopy3;
  api.RGB32ToRGB888 = FakeRgb32;
  api.SwapC4ToC3 = FakeSwap;
  api.RGB888ToYCbCr444PlanarJPEG = FakeToYcc444;
  api.YCbCr444PlanarTo422Planar = FakeTo422;
  api.YCbCr422PlanarToInterleaved = FakeInterleave;
  api.YCbCr444PlanarTo420Planar = FakeTo420;
  api.YCbCr420PlanarToSemiPlanar = FakeSemiPlanar;
  api.RGB888ToYCbCr422InterleavedJPEG = FakeTo422Interleaved;
  api.RGB888ToYCbCr420SemiPlanarJPEG = FakeTo420SemiPlanar;
  api.DigestRowsC4 = FakeDigestRows;
  api.JpegEncInit = FakeEncInit;
  api.JpegEncRelease = FakeEncRelease;
  api.JpegEncEncodeYCbCr420Planar = FakeEncYcc;
  api.JpegEncEncodeRGB888 = FakeEncRgb;
  api.JpegEncRowsInit = FakeEncRowsInit;
  api.JpegEncEncodeRGB888Rows = FakeEncRgbRows;
  api.JpegEncRowsRelease = FakeEncRowsRelease;
  return api;
}

std::map<std::string, void*> FakeCodec::Symbols(const std::string& omitted) const {
  const CodecApi api = Api();
  std::map<std::string, void*> symbols;
  // Adds the entry under its export name unless that name equals omitted, so a test can load a
  // library lacking exactly that export.
  const auto add = [&](const char* name, auto entry) {
    if (omitted != name) symbols[name] = reinterpret_cast<void*>(entry);
    return true;
  };
  // Required and optional exports both go into the map.
  ForEachExport(api, add);
  ForEachOptionalExport(api, add);
  return symbols;
}

namespace {

template <class ForEach>
std::vector<std::string> ExportNames(ForEach forEach) {
  std::vector<std::string> names;
  // A default CodecApi is enough here, since only the names are kept and each entry is ignored.
  const CodecApi api{};
  forEach(api, [&](const char* name, auto) {
    names.emplace_back(name);
    return true;
  });
  return names;
}

}  // namespace

std::vector<std::string> CodecExportNames() {
  // Returns the names of the required exports, in the order ForEachExport visits them.
  return ExportNames([](const CodecApi& api, auto fn) { return ForEachExport(api, fn); });
}

std::vector<std::string> OptionalCodecExportNames() {
  // Returns the optional export names the same way, through ForEachOptionalExport.
  return ExportNames([](const CodecApi& api, auto fn) { return ForEachOptionalExport(api, fn); });
}

}  // namespace vexa::test
