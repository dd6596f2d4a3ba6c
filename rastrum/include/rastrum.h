/* rastrum: the image codec library of Vexa Display.
 *
 * A C ABI of undecorated cdecl functions taking 32-bit integers and pointers:
 * one dispatch initialiser, a baseline JPEG encoder and decoder, and pixel
 * primitives for colour, layout, copy, fill, mirror and resize.
 *
 * Pixel layouts (byte 0 is the lowest address of a pixel):
 *   RGB888 blue, green, red          RGB32 blue, green, red, fourth byte
 *   BGR888 red, green, blue          BGR32 red, green, blue, fourth byte
 * Steps count bytes from one row's start to the next; widths and heights
 * count pixels. No alignment is required of caller buffers.
 */
#ifndef RASTRUM_H
#define RASTRUM_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(RASTRUM_BUILDING)
#    define RASTRUM_API __declspec(dllexport)
#  else
#    define RASTRUM_API __declspec(dllimport)
#  endif
#  define RASTRUM_CALL __cdecl
#else
#  if defined(RASTRUM_BUILDING)
#    define RASTRUM_API __attribute__((visibility("default")))
#  else
#    define RASTRUM_API
#  endif
#  define RASTRUM_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the pixel primitives. */
enum RastrumStatus {
  RASTRUM_OK = 0,
  RASTRUM_ERR_SIZE = -6,          /* width or height below the operation's minimum, or a row too wide */
  RASTRUM_ERR_NULL = -8,          /* a null pointer */
  RASTRUM_ERR_NO_MEMORY = -9,     /* a work area could not be allocated */
  RASTRUM_ERR_STEP = -14,         /* a step that is not positive */
  RASTRUM_ERR_INTERPOLATION = -22,/* a resize mode that cannot apply */
  RASTRUM_ERR_CHANNEL_ORDER = -60,/* a channel order value outside 0..3 */
  RASTRUM_WARN_ODD_SIZE = 35      /* odd width or height rounded down, rest converted */
};

/* Results of the encoder and decoder. */
enum RastrumCodecStatus {
  RASTRUM_CODEC_OK = 0,
  RASTRUM_CODEC_FAILED = -1,       /* allocation, argument, primitive or capacity */
  RASTRUM_CODEC_UNSUPPORTED = -2,  /* a JPEG feature the decoder does not support */
  RASTRUM_CODEC_MISSING_TABLE = -3,/* scan reached without the frame or a table */
  RASTRUM_CODEC_MALFORMED = -4     /* malformed or truncated stream */
};

/* Resize filters (mode modulo 8; 5..7 act as bilinear). */
enum RastrumResizeMode {
  RASTRUM_RESIZE_NEAREST = 0,
  RASTRUM_RESIZE_BILINEAR = 1,
  RASTRUM_RESIZE_BICUBIC = 2,
  RASTRUM_RESIZE_SUPERSAMPLE = 3,
  RASTRUM_RESIZE_LANCZOS = 4
};

typedef struct JpegEncContext JpegEncContext;
typedef struct JpegEncRows JpegEncRows;
typedef struct JpegDecContext JpegDecContext;

typedef struct JpegBitstream {
  const uint8_t* data;
  int32_t length;
} JpegBitstream;

typedef struct JpegImageInfo {
  int32_t width;
  int32_t height;
  int32_t reserved[4]; /* left unchanged by JpegDecGetImageInfo */
  int32_t samplingFormat;
} JpegImageInfo;

typedef struct JpegDecodedImage {
  uint8_t* y;
  int32_t yStep;
  uint8_t* cb;
  int32_t cbStep;
  uint8_t* cr;
  int32_t crStep;
  int32_t width;
  int32_t height;
  int32_t samplingFormat;
  int32_t scale; /* in: 0 full, 1 half, 2 quarter, 3 eighth */
} JpegDecodedImage;

/* Selects the fastest implementations for this processor; returns 1. */
RASTRUM_API int32_t RASTRUM_CALL ImgLibInitStatic(void);

/* JPEG encoder. */
RASTRUM_API int32_t RASTRUM_CALL JpegEncInit(JpegEncContext** context, int32_t width, int32_t height,
                                             int32_t format, int32_t quality);
RASTRUM_API int32_t RASTRUM_CALL JpegEncEncodeRGB888(JpegEncContext* context, const uint8_t* src,
                                                     int32_t srcStep, uint8_t* dst, int32_t capacity);
RASTRUM_API int32_t RASTRUM_CALL JpegEncEncodeYCbCr420Planar(JpegEncContext* context, const uint8_t* y,
                                                             int32_t yStep, const uint8_t* cb, int32_t cbStep,
                                                             const uint8_t* cr, int32_t crStep, uint8_t* dst,
                                                             int32_t capacity);
RASTRUM_API int32_t RASTRUM_CALL JpegEncRelease(JpegEncContext* context);

/* The coded MCU rows (16 pixel rows each) of the last stream, kept for the
 * next. JpegEncEncodeRGB888Rows gives the stream JpegEncEncodeRGB888 gives,
 * byte for byte, and keeps each MCU row's coded bits in rows. When the last
 * stream made with rows had the same size and quality, an MCU row r with
 * changed[r] == 0 (its pixels as they were then) that starts from the same DC
 * values is copied from rows rather than coded again. changed holds one byte
 * per MCU row, (height + 15) / 16 of them; null codes every row. A failed call
 * leaves rows holding nothing to copy. */
RASTRUM_API int32_t RASTRUM_CALL JpegEncRowsInit(JpegEncRows** rows);
RASTRUM_API int32_t RASTRUM_CALL JpegEncEncodeRGB888Rows(JpegEncContext* context, JpegEncRows* rows,
                                                         const uint8_t* src, int32_t srcStep, const uint8_t* changed,
                                                         uint8_t* dst, int32_t capacity);
RASTRUM_API int32_t RASTRUM_CALL JpegEncRowsRelease(JpegEncRows* rows);

/* JPEG decoder. */
RASTRUM_API int32_t RASTRUM_CALL JpegDecInit(JpegDecContext** context);
RASTRUM_API int32_t RASTRUM_CALL JpegDecGetImageInfo(JpegDecContext* context, const JpegBitstream* stream,
                                                     JpegImageInfo* info);
RASTRUM_API int32_t RASTRUM_CALL JpegDecDecode(JpegDecContext* context, const JpegBitstream* stream,
                                               JpegDecodedImage* image);
RASTRUM_API void RASTRUM_CALL JpegDecRelease(JpegDecContext* context);

/* Byte-order and channel operations. */
RASTRUM_API int32_t RASTRUM_CALL RGB32ToRGB888(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL RGB888ToRGB32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL BGR32ToRGB888(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL BGR888ToRGB888(uint8_t* image, int32_t step, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL SwapC4ToC3(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                            int32_t width, int32_t height, const int32_t* order);

/* YCbCr conversions. */
RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr420Planar(const uint8_t* src, int32_t srcStep, uint8_t* y,
                                                        int32_t yStep, uint8_t* cb, int32_t cbStep, uint8_t* cr,
                                                        int32_t crStep, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL RGB32ToYCbCr420Planar(const uint8_t* src, int32_t srcStep, uint8_t* y,
                                                       int32_t yStep, uint8_t* cb, int32_t cbStep, uint8_t* cr,
                                                       int32_t crStep, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr444PlanarJPEG(const uint8_t* src, int32_t srcStep, uint8_t* y,
                                                            uint8_t* cb, uint8_t* cr, int32_t dstStep,
                                                            int32_t width, int32_t height);
/* The bytes of RGB888ToYCbCr444PlanarJPEG, YCbCr444PlanarTo422Planar and
 * YCbCr422PlanarToInterleaved in turn (Y0 Cb Y1 Cr per pixel pair), made in
 * one pass without the planes between them; an odd last column is left
 * alone and reported with 35, as the interleaving does. */
RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr422InterleavedJPEG(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                                                 int32_t dstStep, int32_t width, int32_t height);
/* Likewise the bytes of RGB888ToYCbCr444PlanarJPEG, YCbCr444PlanarTo420Planar
 * and YCbCr420PlanarToSemiPlanar in turn: a Y plane and one plane of Cb, Cr
 * byte pairs; an odd last column or row is left alone and reported with 35. */
RASTRUM_API int32_t RASTRUM_CALL RGB888ToYCbCr420SemiPlanarJPEG(const uint8_t* src, int32_t srcStep, uint8_t* dstY,
                                                                int32_t dstYStep, uint8_t* dstCbCr,
                                                                int32_t dstCbCrStep, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr444PlanarToRGB888JPEG(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                                            int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                            int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr444PlanarTo420Planar(const uint8_t* srcY, int32_t srcYStep,
                                                           const uint8_t* srcCb, int32_t srcCbStep,
                                                           const uint8_t* srcCr, int32_t srcCrStep, uint8_t* dstY,
                                                           int32_t dstYStep, uint8_t* dstCb, int32_t dstCbStep,
                                                           uint8_t* dstCr, int32_t dstCrStep, int32_t width,
                                                           int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr444PlanarTo422Planar(const uint8_t* srcY, int32_t srcYStep,
                                                           const uint8_t* srcCb, int32_t srcCbStep,
                                                           const uint8_t* srcCr, int32_t srcCrStep, uint8_t* dstY,
                                                           int32_t dstYStep, uint8_t* dstCb, int32_t dstCbStep,
                                                           uint8_t* dstCr, int32_t dstCrStep, int32_t width,
                                                           int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr420PlanarToSemiPlanar(const uint8_t* srcY, int32_t srcYStep,
                                                            const uint8_t* srcCb, int32_t srcCbStep,
                                                            const uint8_t* srcCr, int32_t srcCrStep, uint8_t* dstY,
                                                            int32_t dstYStep, uint8_t* dstCbCr, int32_t dstCbCrStep,
                                                            int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr420SemiPlanarToPlanar(const uint8_t* srcY, int32_t srcYStep,
                                                            const uint8_t* srcCbCr, int32_t srcCbCrStep,
                                                            uint8_t* dstY, int32_t dstYStep, uint8_t* dstCb,
                                                            int32_t dstCbStep, uint8_t* dstCr, int32_t dstCrStep,
                                                            int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr422PlanarToInterleaved(const uint8_t* srcY, int32_t srcYStep,
                                                             const uint8_t* srcCb, int32_t srcCbStep,
                                                             const uint8_t* srcCr, int32_t srcCrStep, uint8_t* dst,
                                                             int32_t dstStep, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL YCbCr422InterleavedToPlanar(const uint8_t* src, int32_t srcStep, uint8_t* dstY,
                                                             int32_t dstYStep, uint8_t* dstCb, int32_t dstCbStep,
                                                             uint8_t* dstCr, int32_t dstCrStep, int32_t width,
                                                             int32_t height);

/* Copies and fills. */
RASTRUM_API int32_t RASTRUM_CALL FastCopy(const uint8_t* src, uint8_t* dst, int32_t length);
RASTRUM_API int32_t RASTRUM_CALL FastCopyC1(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                            int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL FastCopyRGB888(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL FastCopyRGB32(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                               int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL FastSet(int32_t value, uint8_t* dst, int32_t length);
RASTRUM_API int32_t RASTRUM_CALL FastSetRGB888(int32_t red, int32_t green, int32_t blue, uint8_t* dst,
                                               int32_t dstStep, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL FastSetRGB32(int32_t red, int32_t green, int32_t blue, uint8_t* dst,
                                              int32_t dstStep, int32_t width, int32_t height);
RASTRUM_API int32_t RASTRUM_CALL FastSetC4(int32_t value0, int32_t value1, int32_t value2, int32_t value3,
                                           uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

/* In-place mirror; mode modulo 4: 0 upside down, 1 left-right, 2 both, 3 as 0. */
RASTRUM_API int32_t RASTRUM_CALL MirrorRGB888(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                              int32_t mode);
RASTRUM_API int32_t RASTRUM_CALL MirrorRGB32(uint8_t* image, int32_t step, int32_t width, int32_t height,
                                             int32_t mode);

/* Resize of the whole source onto the destination size. */
RASTRUM_API int32_t RASTRUM_CALL ResizeC1(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                          uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                          int32_t mode);
RASTRUM_API int32_t RASTRUM_CALL ResizeC3(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                          uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                          int32_t mode);
RASTRUM_API int32_t RASTRUM_CALL ResizeAC4(const uint8_t* src, int32_t srcStep, int32_t srcWidth, int32_t srcHeight,
                                           uint8_t* dst, int32_t dstStep, int32_t dstWidth, int32_t dstHeight,
                                           int32_t mode);
/* 4-byte pixels resized into 3-byte ones whose byte c is the resized source
 * byte order[c] (0..3). With orders of 0..2 these are the bytes of ResizeAC4
 * then SwapC4ToC3, made without the 4-byte image between them. */
RASTRUM_API int32_t RASTRUM_CALL ResizeSwapC4ToC3(const uint8_t* src, int32_t srcStep, int32_t srcWidth,
                                                  int32_t srcHeight, uint8_t* dst, int32_t dstStep, int32_t dstWidth,
                                                  int32_t dstHeight, int32_t mode, const int32_t* order);
RASTRUM_API int32_t RASTRUM_CALL ResizeP3(const uint8_t* src0, const uint8_t* src1, const uint8_t* src2,
                                          int32_t srcStep, int32_t srcWidth, int32_t srcHeight, uint8_t* dst0,
                                          uint8_t* dst1, uint8_t* dst2, int32_t dstStep, int32_t dstWidth,
                                          int32_t dstHeight, int32_t mode);

/* Keyed digests of the rows of an image of 4-byte pixels, for telling which
 * rows differ from those of an earlier image without keeping a copy of it.
 * Row y's RASTRUM_ROW_DIGEST_WORDS words go to digests + y *
 * RASTRUM_ROW_DIGEST_WORDS. key holds RASTRUM_ROW_DIGEST_KEY_WORDS(width)
 * words drawn at random and kept from whoever makes the images: over that
 * choice, two different rows get equal digests with a probability of at most
 * 2^-64 (NH with a second, shifted key, in eight lanes). Digests are told
 * against each other only for the same width and key. */
#define RASTRUM_ROW_DIGEST_WORDS 16
#define RASTRUM_ROW_DIGEST_KEY_WORDS(width) (16 * (((width) + 15) / 16) + 4)
RASTRUM_API int32_t RASTRUM_CALL DigestRowsC4(const uint8_t* src, int32_t srcStep, int32_t width, int32_t height,
                                              const uint32_t* key, uint64_t* digests);

#ifdef __cplusplus
}
#endif

#endif
