#include "engine/codec_api.h"

namespace vexa {

const char* const kCodecExportNames[kCodecExportCount] = {
    "ImgLibInitStatic",
    "ResizeC3",
    "MirrorRGB888",
    "FastCopyRGB888",
    "RGB32ToRGB888",
    "SwapC4ToC3",
    "RGB888ToYCbCr444PlanarJPEG",
    "YCbCr444PlanarTo422Planar",
    "YCbCr422PlanarToInterleaved",
    "YCbCr444PlanarTo420Planar",
    "YCbCr420PlanarToSemiPlanar",
    "JpegEncInit",
    "JpegEncRelease",
    "JpegEncEncodeYCbCr420Planar",
    "JpegEncEncodeRGB888",
};

namespace {

template <class Entry>
bool Bind(LoadedLibrary& module, const char* name, Entry& entry) {
  void* address = module.Symbol(name);
  if (address == nullptr) return false;
  entry = reinterpret_cast<Entry>(address);
  return true;
}

}  // namespace

bool CodecLibrary::BindExports() {
  LoadedLibrary& m = *module_;
  const char* const* name = kCodecExportNames;
  // In table order: the first missing name ends the binding.
  return Bind(m, name[0], api_.ImgLibInitStatic) && Bind(m, name[1], api_.ResizeC3) &&
         Bind(m, name[2], api_.MirrorRGB888) && Bind(m, name[3], api_.FastCopyRGB888) &&
         Bind(m, name[4], api_.RGB32ToRGB888) && Bind(m, name[5], api_.SwapC4ToC3) &&
         Bind(m, name[6], api_.RGB888ToYCbCr444PlanarJPEG) && Bind(m, name[7], api_.YCbCr444PlanarTo422Planar) &&
         Bind(m, name[8], api_.YCbCr422PlanarToInterleaved) && Bind(m, name[9], api_.YCbCr444PlanarTo420Planar) &&
         Bind(m, name[10], api_.YCbCr420PlanarToSemiPlanar) && Bind(m, name[11], api_.JpegEncInit) &&
         Bind(m, name[12], api_.JpegEncRelease) && Bind(m, name[13], api_.JpegEncEncodeYCbCr420Planar) &&
         Bind(m, name[14], api_.JpegEncEncodeRGB888);
}

int CodecLibrary::LoadCodecLibrary(int64_t& clockEpoch) {
  if (module_ != nullptr) return 0;
  module_ = loader_.Load(kCodecLibraryName);
  if (module_ == nullptr) return -1;
  if (!BindExports() || api_.ImgLibInitStatic() == 0) {
    UnloadCodecLibrary();
    return -1;
  }
  clockEpoch = clock_.PerformanceCounter();
  return 0;
}

int CodecLibrary::UnloadCodecLibrary() {
  if (module_ != nullptr) {
    module_.reset();
    api_ = CodecApi{};
  }
  return 0;
}

}  // namespace vexa
