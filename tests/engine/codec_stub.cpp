// A stand-in codec library with the 15 exports the engine binds; built once
// complete and once without each name it is told to omit (OMIT_<name>), to
// load through the host's own library loader.
#include <cstdint>

#define STUB_ENTRY(name) \
  extern "C" __attribute__((visibility("default"))) int32_t name() { return 1; }

#ifndef OMIT_MirrorRGB888
STUB_ENTRY(MirrorRGB888)
#endif
#ifndef OMIT_JpegEncEncodeYCbCr420Planar
STUB_ENTRY(JpegEncEncodeYCbCr420Planar)
#endif
#ifndef OMIT_JpegEncEncodeRGB888
STUB_ENTRY(JpegEncEncodeRGB888)
#endif
STUB_ENTRY(ImgLibInitStatic)
STUB_ENTRY(ResizeC3)
STUB_ENTRY(FastCopyRGB888)
STUB_ENTRY(RGB32ToRGB888)
STUB_ENTRY(SwapC4ToC3)
STUB_ENTRY(RGB888ToYCbCr444PlanarJPEG)
STUB_ENTRY(YCbCr444PlanarTo422Planar)
STUB_ENTRY(YCbCr422PlanarToInterleaved)
STUB_ENTRY(YCbCr444PlanarTo420Planar)
STUB_ENTRY(YCbCr420PlanarToSemiPlanar)
STUB_ENTRY(JpegEncInit)
STUB_ENTRY(JpegEncRelease)
