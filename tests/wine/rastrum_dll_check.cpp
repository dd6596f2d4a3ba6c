// Loads rastrum.dll by name, as a caller of the library does, binds exports
// by their undecorated names and checks a few primitives against known bytes.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "check_list.h"

namespace {

// Converts the export through void* into the typed pointer. Each lookup is itself a check named
// after the export, and a null result lets the caller skip the checks that need it.
template <class Fn>
Fn Bind(CheckList& checks, HMODULE library, const char* name) {
  Fn fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  checks.Check(fn != nullptr, name);
  return fn;
}

using InitFn = int32_t(__cdecl*)();
using SwapFn = int32_t(__cdecl*)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t, const int32_t*);
using SetRgbFn = int32_t(__cdecl*)(int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t);
using SetC4Fn = int32_t(__cdecl*)(int32_t, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t);
using ToJpegFn = int32_t(__cdecl*)(const uint8_t*, int32_t, uint8_t*, uint8_t*, uint8_t*, int32_t, int32_t, int32_t);
using Down420Fn = int32_t(__cdecl*)(const uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t, uint8_t*,
                                    int32_t, uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);
// Only ever passed by pointer, so its layout is never needed here.
struct JpegEncContext;
using EncInitFn = int32_t(__cdecl*)(JpegEncContext**, int32_t, int32_t, int32_t, int32_t);
using EncRgbFn = int32_t(__cdecl*)(JpegEncContext*, const uint8_t*, int32_t, uint8_t*, int32_t);
using EncReleaseFn = int32_t(__cdecl*)(JpegEncContext*);

// A mid-grey 32x16 frame is two MCUs of zero DC differences and EOBs.
void CheckEncoder(CheckList& checks, HMODULE library) {
  auto init = Bind<EncInitFn>(checks, library, "JpegEncInit");
  auto encode = Bind<EncRgbFn>(checks, library, "JpegEncEncodeRGB888");
  auto release = Bind<EncReleaseFn>(checks, library, "JpegEncRelease");
  // A missing export has already failed its own check, so the encoding checks are skipped.
  if (init == nullptr || encode == nullptr || release == nullptr) return;
  JpegEncContext* context = nullptr;
  checks.Check(init(&context, 32, 16, 1, 90) == 0, "JpegEncInit 32x16 q90");
  static uint8_t grey[32 * 16 * 3];
  std::memset(grey, 128, sizeof(grey));
  static uint8_t out[1024];
  // The row stride is 32 * 3 = 96 bytes of RGB.
  const int32_t length = encode(context, grey, 32 * 3, out, sizeof(out));
  const uint8_t data[] = {0x28, 0xA2, 0x8A, 0x00, 0x28, 0xA2, 0x8A, 0x00, 0xFF, 0xD9};
  // The stream must be exactly 633 bytes; only the last 10, from offset 623 on, are compared with
  // the expected bytes.
  checks.Check(length == 623 + 10 && std::memcmp(out + 623, data, sizeof(data)) == 0,
               "JpegEncEncodeRGB888 grey stream");
  // A capacity of 632, one byte less than the 633 this frame needs, must give -1.
  checks.Check(encode(context, grey, 32 * 3, out, 632) == -1, "JpegEncEncodeRGB888 one byte short gives -1");
  checks.Check(release(context) == 0, "JpegEncRelease");
}

struct JpegEncRows;
using RowsInitFn = int32_t(__cdecl*)(JpegEncRows**);
using EncRowsFn = int32_t(__cdecl*)(JpegEncContext*, JpegEncRows*, const uint8_t*, int32_t, const uint8_t*, uint8_t*,
                                    int32_t);
using RowsReleaseFn = int32_t(__cdecl*)(JpegEncRows*);

// A 32x32 frame of two MCU rows, kept and then its lower row changed: the
// streams are those of JpegEncEncodeRGB888, and a row marked unchanged is
// copied from the kept ones.
void CheckKeptRows(CheckList& checks, HMODULE library) {
  auto init = Bind<EncInitFn>(checks, library, "JpegEncInit");
  auto encode = Bind<EncRgbFn>(checks, library, "JpegEncEncodeRGB888");
  auto release = Bind<EncReleaseFn>(checks, library, "JpegEncRelease");
  auto rowsInit = Bind<RowsInitFn>(checks, library, "JpegEncRowsInit");
  auto encodeRows = Bind<EncRowsFn>(checks, library, "JpegEncEncodeRGB888Rows");
  auto rowsRelease = Bind<RowsReleaseFn>(checks, library, "JpegEncRowsRelease");
  // All six exports are needed, so one missing export skips the whole check.
  if (!init || !encode || !release || !rowsInit || !encodeRows || !rowsRelease) return;
  JpegEncContext* context = nullptr;
  JpegEncRows* rows = nullptr;
  // A 32x32 frame holds two MCU rows of 16 pixel rows each.
  checks.Check(init(&context, 32, 32, 1, 90) == 0 && rowsInit(&rows) == 0, "JpegEncInit and JpegEncRowsInit");
  static uint8_t image[32 * 32 * 3], first[4096], plain[4096], kept[4096];
  // i * 7 % 251 fills the frame with varying bytes, so the two MCU rows are not alike.
  for (int i = 0; i < static_cast<int>(sizeof(image)); ++i) image[i] = static_cast<uint8_t>(i * 7 % 251);
  // The first call passes no row flags and must produce the same stream as a full encode of the
  // same frame, which also fills the kept rows.
  const int32_t firstLength = encodeRows(context, rows, image, 96, nullptr, first, sizeof(first));
  // Longer than 623 bytes, which is where the grey frame's compared tail began.
  checks.Check(firstLength > 623 && firstLength == encode(context, image, 96, plain, sizeof(plain)) &&
                   std::memcmp(first, plain, static_cast<size_t>(firstLength)) == 0,
               "JpegEncEncodeRGB888Rows equals JpegEncEncodeRGB888");
  // 16 * 96 = 1536 is the byte offset of pixel row 16, where the lower MCU row starts; its 16 rows
  // of 96 bytes turn white.
  std::memset(image + 16 * 96, 255, 16 * 96);
  // One flag per MCU row: {0, 1} marks only the lower row as changed, and {0, 0} marks neither.
  const uint8_t lowerRow[2] = {0, 1}, neither[2] = {0, 0};
  const int32_t plainLength = encode(context, image, 96, plain, sizeof(plain));
  // Only the lower row is re-encoded and the upper row comes from the kept ones, yet the stream
  // must equal the full encode of the new frame.
  const int32_t keptLength = encodeRows(context, rows, image, 96, lowerRow, kept, sizeof(kept));
  checks.Check(keptLength == plainLength && std::memcmp(kept, plain, static_cast<size_t>(plainLength)) == 0,
               "JpegEncEncodeRGB888Rows with the lower row changed equals JpegEncEncodeRGB888");
  // The lower row turns black but is flagged unchanged, so the result must still match plain,
  // which holds the stream with the white row.
  std::memset(image + 16 * 96, 0, 16 * 96);  // changed, but marked as not
  checks.Check(encodeRows(context, rows, image, 96, neither, kept, sizeof(kept)) == keptLength &&
                   std::memcmp(kept, plain, static_cast<size_t>(plainLength)) == 0,
               "JpegEncEncodeRGB888Rows copies rows marked unchanged");
  // The rows are released before the context they were encoded with.
  checks.Check(rowsRelease(rows) == 0 && release(context) == 0, "JpegEncRowsRelease and JpegEncRelease");
}

using DigestFn = int32_t(__cdecl*)(const uint8_t*, int32_t, int32_t, int32_t, const uint32_t*, uint64_t*);

// 20 pixels reach a whole vector step and a masked tail: each of the 16
// words is the sum over its lane's pixel pairs (zeros past the row) of the
// pixels plus their key words multiplied, with the key and with it four on.
void CheckDigests(CheckList& checks, HMODULE library) {
  auto digest = Bind<DigestFn>(checks, library, "DigestRowsC4");
  if (digest == nullptr) return;
  // The 20 pixels are padded to 32 positions. The key has 4 extra words because the shifted sums
  // read up to key[31 + 4] = key[35].
  constexpr int kWidth = 20, kPadded = 32;
  uint32_t pixels[kWidth], key[kPadded + 4];
  for (int i = 0; i < kWidth; ++i) pixels[i] = 0x01020304u * static_cast<uint32_t>(i + 7);
  for (int i = 0; i < kPadded + 4; ++i) key[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
  uint64_t want[16] = {};
  // A pair (x, x + 1) adds into word (x % 16) / 2, so x = 2 and x = 18 both go to word 1. Shift 0
  // fills words 0 to 7 and shift 4 fills words 8 to 15. Pairs at x >= 20 have zero pixels but
  // still add the product of their key words.
  for (int x = 0; x < kPadded; x += 2) {
    const uint32_t even = x < kWidth ? pixels[x] : 0, odd = x + 1 < kWidth ? pixels[x + 1] : 0;
    for (int shift : {0, 4})
      want[(shift ? 8 : 0) + (x % 16) / 2] +=
          uint64_t{static_cast<uint32_t>(even + key[x + shift])} * static_cast<uint32_t>(odd + key[x + 1 + shift]);
  }
  uint64_t got[16] = {};
  // The stride is 4 * 20 = 80 bytes, the width 20 pixels and the height 1 row.
  checks.Check(digest(reinterpret_cast<const uint8_t*>(pixels), 4 * kWidth, kWidth, 1, key, got) == 0 &&
                   std::memcmp(got, want, sizeof want) == 0,
               "DigestRowsC4 of 20 pixels gives the NH sums");
}

using ResizeSwapFn = int32_t(__cdecl*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*, int32_t, int32_t, int32_t,
                                       int32_t, const int32_t*);

// The capture path's reduction of a 32x4 desktop to 16x2, its rows 16 bytes
// past a cache line (where the samples start shifted) and wide enough for the
// vector kernels: each output pixel is the exact mean of its 2x2 pixels.
void CheckResize(CheckList& checks, HMODULE library) {
  auto resize = Bind<ResizeSwapFn>(checks, library, "ResizeSwapC4ToC3");
  if (resize == nullptr) return;
  // Each row is 4 * 32 = 128 bytes.
  constexpr int kWidth = 32, kHeight = 4, kStep = 4 * kWidth;
  alignas(64) static uint8_t storage[64 + kStep * kHeight];
  // 128 is a multiple of 64, so with the 64-aligned storage and an offset of 16, every row starts
  // 16 bytes past a cache line.
  uint8_t* src = storage + 16;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* pixel = src + y * kStep + 4 * x;
      // The mean of channel 0 over x = 2i, 2i + 1 and y = 2j, 2j + 1 is 8i + 16j + 6, e.g. 22 for
      // i = 0, j = 1. Channel 2 averages to 199 - 4i; both means are whole numbers, so the
      // expected values are exact.
      pixel[0] = static_cast<uint8_t>(4 * x + 8 * y);
      pixel[1] = 100;
      pixel[2] = static_cast<uint8_t>(200 - 2 * x);
      pixel[3] = 0xFF;
    }
  uint8_t dst[3 * 16 * 2];
  // Order {2, 1, 0} puts source channel 2 first and channel 0 last, which is why pixel[0] is
  // checked against 199 - 4i; the alpha byte is dropped.
  const int32_t order[3] = {2, 1, 0};
  // The output is 16x2 pixels with a stride of 3 * 16 = 48 bytes.
  bool exact = resize(src, kStep, kWidth, kHeight, dst, 3 * 16, 16, 2, 3, order) == 0;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 16; ++i) {
      const uint8_t* pixel = dst + 3 * (16 * j + i);
      exact = exact && pixel[0] == 199 - 4 * i && pixel[1] == 100 && pixel[2] == 8 * i + 16 * j + 6;
    }
  checks.Check(exact, "ResizeSwapC4ToC3 32x4 to 16x2, rows off a cache line, gives the 2x2 means");
}

using SemiPlanarFn = int32_t(__cdecl*)(const uint8_t*, int32_t, const uint8_t*, int32_t, const uint8_t*, int32_t,
                                       uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t);

// The 4:2:0 planes' chroma interleaved into Cb, Cr pairs: 150 pairs written
// one byte past a cache line, so a masked head, whole 64-pair steps and a
// masked tail all run; the byte past the row stays as it was.
void CheckSemiPlanar(CheckList& checks, HMODULE library) {
  auto toSemiPlanar = Bind<SemiPlanarFn>(checks, library, "YCbCr420PlanarToSemiPlanar");
  if (toSemiPlanar == nullptr) return;
  // 300 luma pixels per row give 150 chroma pairs.
  constexpr int kWidth = 300, kPairs = kWidth / 2;
  static uint8_t y[kWidth * 2], cb[kPairs], cr[kPairs], yOut[kWidth * 2];
  alignas(64) static uint8_t storage[64 + 2 * kPairs + 1];
  // cbcr starts one byte past a 64-byte boundary; the storage has room for the 300 interleaved
  // bytes plus one guard byte.
  uint8_t* cbcr = storage + 1;
  for (int i = 0; i < kPairs; ++i) {
    cb[i] = static_cast<uint8_t>(i);
    cr[i] = static_cast<uint8_t>(255 - i);
  }
  // The guard byte sits right after the 300 bytes the call may write.
  cbcr[2 * kPairs] = 0xEE;
  // The height is 2 luma rows, so there is one chroma row; the interleaved row's stride is the
  // luma width.
  bool paired = toSemiPlanar(y, kWidth, cb, kPairs, cr, kPairs, yOut, kWidth, cbcr, kWidth, kWidth, 2) == 0 &&
                cbcr[2 * kPairs] == 0xEE;
  // Pair i must hold i and 255 - i, e.g. 149 and 106 for the last pair.
  for (int i = 0; i < kPairs; ++i) paired = paired && cbcr[2 * i] == i && cbcr[2 * i + 1] == 255 - i;
  checks.Check(paired, "YCbCr420PlanarToSemiPlanar interleaves 150 Cb, Cr pairs");
}

}  // namespace

int main() {
  CheckList checks;
  HMODULE library = LoadLibraryA("rastrum.dll");
  checks.Check(library != nullptr, "LoadLibraryA(\"rastrum.dll\")");
  if (library == nullptr) return checks.Finish();

  // The simple swap checks need both exports; without them the run ends here.
  auto init = Bind<InitFn>(checks, library, "ImgLibInitStatic");
  auto swap = Bind<SwapFn>(checks, library, "SwapC4ToC3");
  if (init == nullptr || swap == nullptr) return checks.Finish();

  checks.Check(init() == 1, "ImgLibInitStatic returns 1");
  uint8_t src[4 * 20];
  // Pixel p holds 4p, 4p + 1, 4p + 2 and 4p + 3.
  for (int i = 0; i < 80; ++i) src[i] = static_cast<uint8_t>(i);
  uint8_t dst[3 * 20 + 1];
  // A guard byte after the 60 output bytes must survive the call.
  dst[60] = 0xEE;
  // Output channel k comes from source channel order[k], so pixel p becomes 4p + 1, 4p, 4p + 2,
  // and the fourth byte is dropped.
  const int32_t order[3] = {1, 0, 2};
  checks.Check(swap(src, 80, dst, 60, 20, 1, order) == 0, "SwapC4ToC3 succeeds");
  bool bytes = dst[60] == 0xEE;
  for (int p = 0; p < 20; ++p)
    bytes = bytes && dst[3 * p] == 4 * p + 1 && dst[3 * p + 1] == 4 * p && dst[3 * p + 2] == 4 * p + 2;
  checks.Check(bytes, "SwapC4ToC3 (1, 0, 2) bytes");
  const int32_t badOrder[3] = {0, 4, 1};
  // An order entry of 4 names a channel a 4-byte pixel lacks; the call must return exactly -60.
  checks.Check(swap(src, 80, dst, 60, 20, 1, badOrder) == -60, "SwapC4ToC3 order 4 gives -60");

  auto setRgb = Bind<SetRgbFn>(checks, library, "FastSetRGB888");
  auto setC4 = Bind<SetC4Fn>(checks, library, "FastSetC4");
  auto toJpeg = Bind<ToJpegFn>(checks, library, "RGB888ToYCbCr444PlanarJPEG");
  auto down420 = Bind<Down420Fn>(checks, library, "YCbCr444PlanarTo420Planar");
  if (setRgb && setC4 && toJpeg && down420) {
    uint8_t pixels[8] = {};
    // A stride of 6 holds two RGB pixels. The values are stored reversed in each pixel, and
    // pixels[6] staying 0 shows nothing was written past 6 bytes.
    checks.Check(setRgb(1, 2, 3, pixels, 6, 2, 1) == 0 && pixels[0] == 3 && pixels[1] == 2 && pixels[2] == 1 &&
                     pixels[3] == 3 && pixels[6] == 0,
                 "FastSetRGB888 (1, 2, 3) writes 3, 2, 1");
    // A stride of 8 holds two 4-byte pixels; pixels[7] is the second pixel's fourth byte.
    checks.Check(setC4(1, 2, 3, 4, pixels, 8, 2, 1) == 0 && pixels[0] == 1 && pixels[3] == 4 && pixels[7] == 4,
                 "FastSetC4 (1, 2, 3, 4) writes 1, 2, 3, 4");
    // 40 white pixels reach the vector kernels of every level.
    uint8_t white[3 * 40];
    std::memset(white, 255, sizeof white);
    uint8_t y[40], cb[40], cr[40];
    // The stride is 3 * 40 = 120 bytes, the width 40 and the height 1.
    bool converted = toJpeg(white, 120, y, cb, cr, 40, 40, 1) == 0;
    for (int i = 0; i < 40; ++i) converted = converted && y[i] == 255 && cb[i] == 128 && cr[i] == 128;
    checks.Check(converted, "RGB888ToYCbCr444PlanarJPEG white gives 255, 128, 128");
    const uint8_t block[4] = {0, 0, 0, 1};
    uint8_t luma[4], outCb = 0, outCr = 0;
    // Each plane is one 2x2 block with a stride of 2; the luma output has a stride of 2, and each
    // chroma output is a single byte.
    checks.Check(
        down420(block, 2, block, 2, block, 2, luma, 2, &outCb, 1, &outCr, 1, 2, 2) == 0 && outCb == 1 && outCr == 1,
        "YCbCr444PlanarTo420Planar averages 0, 0, 0, 1 to 1");
  }

  CheckEncoder(checks, library);
  CheckDigests(checks, library);
  CheckKeptRows(checks, library);
  CheckResize(checks, library);
  CheckSemiPlanar(checks, library);
  // Freed only after every bound function has been called for the last time.
  FreeLibrary(library);
  return checks.Finish();
}
