/*
 * Builds reference JPEG streams with libjpeg-turbo's libjpeg API and decodes streams with
 * TurboJPEG to planes at their native sampling. It splits streams into marker segments and joins
 * them back, which is how malformed cases are made, and wraps rastrum's decoder context for the
 * tests. ReferencePlanes throws std::runtime_error when TurboJPEG refuses a stream, and Decoder's
 * constructor throws when JpegDecInit fails, so a test stops instead of comparing against nothing.
 */
#include "jpeg_streams.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <stdexcept>

namespace rastrum_test {

Bytes EncodeWithLibjpeg(const Image& image, const EncodeOptions& options) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  // The standard error manager ends the process on a fatal libjpeg error, so this function has no
  // failure return.
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // libjpeg allocates and grows out as it writes; the bytes are copied into the result and then
  // freed with std::free.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(image.width());
  cinfo.image_height = static_cast<JDIMENSION>(image.height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  // jpeg_set_defaults derives its component settings from in_color_space, so the colour space has
  // to be set first.
  jpeg_set_defaults(&cinfo);
  if (options.sampling == Sampling::kGray) {
    jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
  } else {
    // Rows follow the Sampling enum order: the kGray row is never used, k420 is 2x2, k422 is 2x1,
    // k440 is 1x2 and k444 is 1x1. Only luma gets the factors, while chroma stays at 1x1.
    static constexpr int kFactors[5][2] = {{1, 1}, {2, 2}, {2, 1}, {1, 2}, {1, 1}};
    const auto& f = kFactors[static_cast<int>(options.sampling)];
    cinfo.comp_info[0].h_samp_factor = f[0];
    cinfo.comp_info[0].v_samp_factor = f[1];
    for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  // Passing TRUE limits the quantisation values to baseline's 8-bit range.
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  cinfo.dct_method = options.fastDct ? JDCT_IFAST : JDCT_ISLOW;
  cinfo.restart_interval = static_cast<unsigned int>(options.restartInterval);
  cinfo.optimize_coding = options.optimize ? TRUE : FALSE;
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // JSAMPROW is a non-const pointer type, hence the const_cast; next_scanline advances by one
    // with each one-row write.
    JSAMPROW row = const_cast<JSAMPROW>(image.at(0, static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes stream(out, out + outSize);
  std::free(out);
  return stream;
}

Image Crop(const Image& image, int x, int y, int width, int height) {
  Image out(width, height, image.bpp(), 0);
  for (int row = 0; row < height; ++row)
    std::copy_n(image.at(x, y + row), width * image.bpp(), out.at(0, row));
  return out;
}

std::vector<Plane> ReferencePlanes(const Bytes& jpeg, int scale) {
  tjhandle handle = tjInitDecompress();
  int width, height, subsamp, colorspace;
  if (tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &width, &height, &subsamp, &colorspace) != 0)
    throw std::runtime_error(tjGetErrorStr2(handle));
  // The scale factor is 1 / 2^scale, and TJSCALED rounds up: width 17 at scale 1 gives 9.
  const tjscalingfactor factor{1, 1 << scale};
  const int scaledWidth = TJSCALED(width, factor), scaledHeight = TJSCALED(height, factor);
  const int count = subsamp == TJSAMP_GRAY ? 1 : 3;
  std::vector<Plane> full(count);
  unsigned char* pointers[3] = {};
  int strides[3] = {};
  for (int i = 0; i < count; ++i) {
    // tjPlaneWidth and tjPlaneHeight include libjpeg-turbo's padding; using the plane width as the
    // stride keeps the rows packed.
    full[i].width = tjPlaneWidth(i, scaledWidth, subsamp);
    full[i].height = tjPlaneHeight(i, scaledHeight, subsamp);
    full[i].samples.resize(static_cast<size_t>(full[i].width) * full[i].height);
    pointers[i] = full[i].samples.data();
    strides[i] = full[i].width;
  }
  if (tjDecompressToYUVPlanes(handle, jpeg.data(), jpeg.size(), pointers, scaledWidth, strides, scaledHeight, 0) != 0)
    throw std::runtime_error(tjGetErrorStr2(handle));
  tjDestroy(handle);
  // Only the samples the image covers: past them the planes are padded in a way of libjpeg-turbo's own.
  const int hMax = tjMCUWidth[subsamp] / 8, vMax = tjMCUHeight[subsamp] / 8;
  std::vector<Plane> planes(count);
  for (int i = 0; i < count; ++i) {
    // Worked example: width 17 at 4:2:0 and scale 1 gives chroma width (17 + 1) / 2 = 9, then (9 +
    // 1) >> 1 = 5 samples.
    const int componentWidth = i == 0 ? width : (width + hMax - 1) / hMax;
    const int componentHeight = i == 0 ? height : (height + vMax - 1) / vMax;
    planes[i].width = (componentWidth + (1 << scale) - 1) >> scale;
    planes[i].height = (componentHeight + (1 << scale) - 1) >> scale;
    // Only the first width samples of each padded row are copied.
    for (int y = 0; y < planes[i].height; ++y)
      planes[i].samples.insert(planes[i].samples.end(), full[i].samples.begin() + y * full[i].width,
                               full[i].samples.begin() + y * full[i].width + planes[i].width);
  }
  return planes;
}

std::vector<Segment> SplitSegments(const Bytes& jpeg) {
  std::vector<Segment> segments;
  size_t at = 0;
  while (at + 1 < jpeg.size()) {
    const uint8_t code = jpeg[at + 1];
    size_t end = at + 2;
    // The big-endian length counts its own two bytes but not the marker, so a DQT starting FF DB
    // 00 43 spans 2 + 67 = 69 bytes. SOI and EOI have no length field.
    if (code != 0xD8 && code != 0xD9) end += static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    // SOS takes everything after it, entropy data and EOI included, as one segment.
    if (code == 0xDA) end = jpeg.size();
    segments.push_back({code, Bytes(jpeg.begin() + static_cast<long>(at), jpeg.begin() + static_cast<long>(end))});
    at = end;
  }
  return segments;
}

Bytes JoinSegments(const std::vector<Segment>& segments) {
  Bytes out;
  // When the split has consumed every byte, joining the segments gives back the stream it came
  // from.
  for (const auto& s : segments) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
  return out;
}

Decoder::Decoder() {
  if (JpegDecInit(&context_) != 0) throw std::runtime_error("JpegDecInit failed");
}

Decoder::~Decoder() { JpegDecRelease(context_); }

int32_t Decoder::Info(const Bytes& jpeg, JpegImageInfo& info) {
  const JpegBitstream stream{jpeg.data(), static_cast<int32_t>(jpeg.size())};
  return JpegDecGetImageInfo(context_, &stream, &info);
}

int32_t Decoder::Decode(const Bytes& jpeg, JpegDecodedImage& image, int32_t scale) {
  const JpegBitstream stream{jpeg.data(), static_cast<int32_t>(jpeg.size())};
  // The image is reset so that nothing from an earlier decode reaches JpegDecDecode beside the
  // requested scale.
  image = JpegDecodedImage{};
  image.scale = scale;
  return JpegDecDecode(context_, &stream, &image);
}

std::vector<uint8_t> Decoder::Samples(const JpegDecodedImage& image) {
  std::vector<uint8_t> out;
  // Format 2 halves chroma both ways, 3 only across and 4 only down; format 1 yields just the
  // first plane.
  const int hMax = image.samplingFormat == 2 || image.samplingFormat == 3 ? 2 : 1;
  const int vMax = image.samplingFormat == 2 || image.samplingFormat == 4 ? 2 : 1;
  const uint8_t* planes[3] = {image.y, image.cb, image.cr};
  const int steps[3] = {image.yStep, image.cbStep, image.crStep};
  for (int p = 0; p < (image.samplingFormat == 1 ? 1 : 3); ++p) {
    const int w = p == 0 ? image.width : (image.width + hMax - 1) / hMax;
    const int h = p == 0 ? image.height : (image.height + vMax - 1) / vMax;
    // Rows are read by step but cut to w, so any padding past the visible samples is left out.
    for (int y = 0; y < h; ++y) out.insert(out.end(), planes[p] + y * steps[p], planes[p] + y * steps[p] + w);
  }
  return out;
}

}  // namespace rastrum_test
