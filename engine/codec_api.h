#pragma once

#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/library_loader.h"
#include "rastrum/include/rastrum.h"

namespace vexa {

inline constexpr char kCodecLibraryName[] =
#if defined(_WIN32)
    "rastrum.dll";
#else
    "librastrum.so";
#endif

// The codec entry points the engine calls, bound by name from the library
// loaded at run time; nothing of the library is linked at build time.
struct CodecApi {
  decltype(&::ImgLibInitStatic) ImgLibInitStatic = nullptr;
  decltype(&::ResizeC3) ResizeC3 = nullptr;
  decltype(&::MirrorRGB888) MirrorRGB888 = nullptr;
  decltype(&::FastCopyRGB888) FastCopyRGB888 = nullptr;
  decltype(&::RGB32ToRGB888) RGB32ToRGB888 = nullptr;
  decltype(&::SwapC4ToC3) SwapC4ToC3 = nullptr;
  decltype(&::RGB888ToYCbCr444PlanarJPEG) RGB888ToYCbCr444PlanarJPEG = nullptr;
  decltype(&::YCbCr444PlanarTo422Planar) YCbCr444PlanarTo422Planar = nullptr;
  decltype(&::YCbCr422PlanarToInterleaved) YCbCr422PlanarToInterleaved = nullptr;
  decltype(&::YCbCr444PlanarTo420Planar) YCbCr444PlanarTo420Planar = nullptr;
  decltype(&::YCbCr420PlanarToSemiPlanar) YCbCr420PlanarToSemiPlanar = nullptr;
  decltype(&::JpegEncInit) JpegEncInit = nullptr;
  decltype(&::JpegEncRelease) JpegEncRelease = nullptr;
  decltype(&::JpegEncEncodeYCbCr420Planar) JpegEncEncodeYCbCr420Planar = nullptr;
  decltype(&::JpegEncEncodeRGB888) JpegEncEncodeRGB888 = nullptr;
  // Bound when the library has it, null otherwise: reducing the 4-byte
  // desktop straight to the device's size, its channels put in order on the
  // way, reads it once instead of swapping all of it first. Without it
  // frames are made the long way.
  decltype(&::ResizeSwapC4ToC3) ResizeSwapC4ToC3 = nullptr;
  // Likewise: the raw YCbCr frames made in one pass over the 3-byte image,
  // instead of three passes each writing an image the next one reads.
  decltype(&::RGB888ToYCbCr422InterleavedJPEG) RGB888ToYCbCr422InterleavedJPEG = nullptr;
  decltype(&::RGB888ToYCbCr420SemiPlanarJPEG) RGB888ToYCbCr420SemiPlanarJPEG = nullptr;
  // Likewise: keyed digests of the desktop's rows tell which of them changed
  // while reading it once, where a copy of it would be read as well. Without
  // them every row is made again every frame.
  decltype(&::DigestRowsC4) DigestRowsC4 = nullptr;
  // Likewise, all three or none used: the coded bands of the last JPEG kept,
  // so that a frame whose image changed in a few bands codes only those.
  decltype(&::JpegEncRowsInit) JpegEncRowsInit = nullptr;
  decltype(&::JpegEncEncodeRGB888Rows) JpegEncEncodeRGB888Rows = nullptr;
  decltype(&::JpegEncRowsRelease) JpegEncRowsRelease = nullptr;
};

// Calls fn(name, entry) for each export in binding order while fn returns
// true; true when every call did. A const api gives the entries to read only.
template <class Api, class Fn>
bool ForEachExport(Api& api, Fn&& fn) {
  return fn("ImgLibInitStatic", api.ImgLibInitStatic) &&
         fn("ResizeC3", api.ResizeC3) &&
         fn("MirrorRGB888", api.MirrorRGB888) &&
         fn("FastCopyRGB888", api.FastCopyRGB888) &&
         fn("RGB32ToRGB888", api.RGB32ToRGB888) &&
         fn("SwapC4ToC3", api.SwapC4ToC3) &&
         fn("RGB888ToYCbCr444PlanarJPEG", api.RGB888ToYCbCr444PlanarJPEG) &&
         fn("YCbCr444PlanarTo422Planar", api.YCbCr444PlanarTo422Planar) &&
         fn("YCbCr422PlanarToInterleaved", api.YCbCr422PlanarToInterleaved) &&
         fn("YCbCr444PlanarTo420Planar", api.YCbCr444PlanarTo420Planar) &&
         fn("YCbCr420PlanarToSemiPlanar", api.YCbCr420PlanarToSemiPlanar) &&
         fn("JpegEncInit", api.JpegEncInit) &&
         fn("JpegEncRelease", api.JpegEncRelease) &&
         fn("JpegEncEncodeYCbCr420Planar", api.JpegEncEncodeYCbCr420Planar) &&
         fn("JpegEncEncodeRGB888", api.JpegEncEncodeRGB888);
}

// The same for the exports a library may lack; the engine then does without.
template <class Api, class Fn>
bool ForEachOptionalExport(Api& api, Fn&& fn) {
  return fn("ResizeSwapC4ToC3", api.ResizeSwapC4ToC3) &&
         fn("RGB888ToYCbCr422InterleavedJPEG", api.RGB888ToYCbCr422InterleavedJPEG) &&
         fn("RGB888ToYCbCr420SemiPlanarJPEG", api.RGB888ToYCbCr420SemiPlanarJPEG) &&
         fn("DigestRowsC4", api.DigestRowsC4) &&
         fn("JpegEncRowsInit", api.JpegEncRowsInit) &&
         fn("JpegEncEncodeRGB888Rows", api.JpegEncEncodeRGB888Rows) &&
         fn("JpegEncRowsRelease", api.JpegEncRowsRelease);
}

// The loaded codec library and its bound table.
class CodecLibrary {
 public:
  CodecLibrary(LibraryLoader& loader, Clock& clock) : loader_(loader), clock_(clock) {}

  // 0 when loaded (also when it already was), -1 when the library, one of
  // the exports or its initialisation fails; a failed load unloads again so
  // a later call can't report success over an incomplete table.
  int LoadCodecLibrary(int64_t& clockEpoch);
  int UnloadCodecLibrary();
  bool Loaded() const { return module_ != nullptr; }
  const CodecApi& Api() const { return api_; }

 private:
  bool BindExports();

  LibraryLoader& loader_;
  Clock& clock_;
  std::unique_ptr<LoadedLibrary> module_;
  CodecApi api_;
};

}  // namespace vexa
