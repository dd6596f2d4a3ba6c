/*
 * Checks the YCbCr layout exports byte by byte. It covers 4:4:4 to 4:2:0 and 4:2:2 averaging,
 * 4:2:0 planar and semi-planar, 4:2:2 planar and interleaved in both directions, argument
 * rejection, and output placed at every offset in a cache line. Each test snapshots the
 * destinations and checks that padding and unconverted columns and rows keep their bytes. Expected
 * chroma means round up: a 2x2 group summing to s gives (s + 3) / 4, and a pair gives (a + b + 1)
 * / 2. A read-only page also shows that a Y plane passed as both source and destination is never
 * written.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "rastrum.h"
#include "test_images.h"

using rastrum_test::Image;
using rastrum_test::Placed;

namespace {

// Y, Cb, Cr planes of one layout, each with its own padding so steps differ,
// or all unpadded, whose rows may be converted as one run.
struct Planes {
  // Cb and Cr use seeds 1 and 2 above the Y seed, so the planes differ and a kernel that swapped
  // them would fail.
  Planes(int width, int height, int chromaWidth, int chromaHeight, uint32_t seed, bool padded = true)
      : y(width, height, 1, padded ? 5 : 0, seed),
        cb(chromaWidth, chromaHeight, 1, padded ? 3 : 0, seed + 1),
        cr(chromaWidth, chromaHeight, 1, padded ? 8 : 0, seed + 2) {}
  Image y, cb, cr;
  // Combines the three planes' checks, so a write outside any one plane fails the whole.
  bool OutsideUnchanged(const Planes& before) const {
    return y.OutsideUnchanged(before.y) && cb.OutsideUnchanged(before.cb) && cr.OutsideUnchanged(before.cr);
  }
};

// Widths and heights around the vector steps (16, 32 and 64 chroma samples) and odd.
const std::vector<std::pair<int, int>> kSizes = {{2, 2},   {3, 3},   {7, 5},   {32, 2},  {33, 4},  {64, 3},
                                                 {65, 6},  {127, 2}, {130, 5}, {200, 4}, {256, 2}, {289, 3}};

// Odd sizes still return 0 here, and the whole Y plane is copied. Only the chroma is limited to
// the w / 2 by h / 2 groups.
TEST(Chroma444To420, AveragesEach2x2GroupAndCopiesY) {
  for (const bool padded : {true, false})
    for (const auto& [w, h] : kSizes) {
      const Planes src(w, h, w, h, 10, padded);
      Planes dst(w, h, w / 2, h / 2, 20, padded);
      const Planes before = dst;
      ASSERT_EQ(YCbCr444PlanarTo420Planar(src.y.data(), src.y.step(), src.cb.data(), src.cb.step(), src.cr.data(),
                                          src.cr.step(), dst.y.data(), dst.y.step(), dst.cb.data(), dst.cb.step(),
                                          dst.cr.data(), dst.cr.step(), w, h),
                0);
      EXPECT_EQ(dst.y.Pixels(), src.y.Pixels()) << w << "x" << h;
      for (const auto& [in, out] : {std::pair{&src.cb, &dst.cb}, std::pair{&src.cr, &dst.cr}})
        for (int j = 0; j < h / 2; ++j)
          for (int i = 0; i < w / 2; ++i) {
            const int sum = *in->at(2 * i, 2 * j) + *in->at(2 * i + 1, 2 * j) + *in->at(2 * i, 2 * j + 1) +
                            *in->at(2 * i + 1, 2 * j + 1);
            // (sum + 3) / 4 rounds any remainder up: sums 5 to 8 all give 2.
            ASSERT_EQ(*out->at(i, j), (sum + 3) / 4) << w << "x" << h << " at " << i << "," << j;
          }
      EXPECT_TRUE(dst.OutsideUnchanged(before)) << w << "x" << h;
    }
}

TEST(Chroma444To422, AveragesEachPairAndCopiesY) {
  for (const bool padded : {true, false})
    for (const auto& [w, h] : kSizes) {
      const Planes src(w, h, w, h, 30, padded);
      Planes dst(w, h, w / 2, h, 40, padded);
      const Planes before = dst;
      ASSERT_EQ(YCbCr444PlanarTo422Planar(src.y.data(), src.y.step(), src.cb.data(), src.cb.step(), src.cr.data(),
                                          src.cr.step(), dst.y.data(), dst.y.step(), dst.cb.data(), dst.cb.step(),
                                          dst.cr.data(), dst.cr.step(), w, h),
                0);
      EXPECT_EQ(dst.y.Pixels(), src.y.Pixels()) << w << "x" << h;
      for (const auto& [in, out] : {std::pair{&src.cb, &dst.cb}, std::pair{&src.cr, &dst.cr}})
        for (int j = 0; j < h; ++j)
          for (int i = 0; i < w / 2; ++i)
            ASSERT_EQ(*out->at(i, j), (*in->at(2 * i, j) + *in->at(2 * i + 1, j) + 1) / 2)
                << w << "x" << h << " at " << i << "," << j;
      EXPECT_TRUE(dst.OutsideUnchanged(before)) << w << "x" << h;
    }
}

TEST(ChromaDownSampling, RoundingEdges) {
  // cb and cr start at 9, so a missing write cannot pass as the expected 1 or 255.
  const uint8_t y[4] = {}, block[4] = {0, 0, 0, 1}, white[4] = {255, 255, 255, 255};
  uint8_t dy[4], cb = 9, cr = 9;
  ASSERT_EQ(YCbCr444PlanarTo420Planar(y, 2, block, 2, white, 2, dy, 2, &cb, 1, &cr, 1, 2, 2), 0);
  // One 1 among three zeros sums to 1, and (1 + 3) / 4 = 1, so even the smallest remainder lifts
  // the result.
  EXPECT_EQ(cb, 1);
  // Four 255s sum to 1020 and give 255, so the rounding term does not push the result past a byte.
  EXPECT_EQ(cr, 255);
  const uint8_t pair[2] = {0, 1};
  // Width 2 and height 1 make a single pair: {0, 1} gives (0 + 1 + 1) / 2 = 1.
  ASSERT_EQ(YCbCr444PlanarTo422Planar(y, 2, pair, 2, white, 2, dy, 2, &cb, 1, &cr, 1, 2, 1), 0);
  EXPECT_EQ(cb, 1);
  EXPECT_EQ(cr, 255);
}

// A Y plane on a read-only page: any write to it, even of the same bytes,
// faults, so passing it as both source and destination proves the copy is
// skipped; the chroma is still converted.
TEST(ChromaYPlane, SameSourceAndDestinationIsNotWritten) {
  const long page = sysconf(_SC_PAGESIZE);
  // One private anonymous page, writable only until the 64 Y bytes are filled.
  void* mapping = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapping, MAP_FAILED);
  auto* y = static_cast<uint8_t*>(mapping);
  for (int i = 0; i < 64; ++i) y[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(mprotect(mapping, page, PROT_READ), 0);
  // 8x8 pixels; the chroma images serve as full, half and interleaved planes.
  const Image cb(8, 8, 1, 7, 3), cr(8, 8, 1, 7, 4);
  Image outCb(8, 8, 1), outCr(8, 8, 1);
  struct Case {
    const char* name;
    std::function<int32_t()> call;
  };
  // Each case passes y, with step 8, as both the source and the destination Y.
  const Case cases[] = {
      {"444 to 420",
       [&] {
         return YCbCr444PlanarTo420Planar(y, 8, cb.data(), cb.step(), cr.data(), cr.step(), y, 8, outCb.data(),
                                          outCb.step(), outCr.data(), outCr.step(), 8, 8);
       }},
      {"444 to 422",
       [&] {
         return YCbCr444PlanarTo422Planar(y, 8, cb.data(), cb.step(), cr.data(), cr.step(), y, 8, outCb.data(),
                                          outCb.step(), outCr.data(), outCr.step(), 8, 8);
       }},
      {"planar to semi-planar",
       [&] {
         return YCbCr420PlanarToSemiPlanar(y, 8, cb.data(), cb.step(), cr.data(), cr.step(), y, 8, outCb.data(),
                                           outCb.step(), 8, 8);
       }},
      {"semi-planar to planar",
       [&] {
         return YCbCr420SemiPlanarToPlanar(y, 8, cb.data(), cb.step(), y, 8, outCb.data(), outCb.step(), outCr.data(),
                                           outCr.step(), 8, 8);
       }},
  };
  for (const auto& c : cases) {
    // Refilled with seed 9 for each case, so a call that wrote nothing to Cb would leave it equal
    // to the snapshot.
    outCb.FillRandom(9);
    const Image before = outCb;
    EXPECT_EQ(c.call(), 0) << c.name;
    EXPECT_NE(outCb.Pixels(), before.Pixels()) << c.name << ": chroma not converted";
  }
  munmap(mapping, page);
}

TEST(Chroma420SemiPlanar, InterleavesAndSplitsTheEvenPart) {
  for (const bool padded : {true, false})
    for (const auto& [w, h] : kSizes) {
      // 35 is expected when the width or the height is odd, in both directions.
      const int status = (w % 2 || h % 2) ? 35 : 0;
      const Planes planar(w, h, w / 2, h / 2, 50, padded);
      Image y(w, h, 1, padded ? 6 : 0, 60), cbcr(w / 2, h / 2, 2, padded ? 5 : 0, 61);
      const Image yBefore = y, cbcrBefore = cbcr;
      ASSERT_EQ(YCbCr420PlanarToSemiPlanar(planar.y.data(), planar.y.step(), planar.cb.data(), planar.cb.step(),
                                           planar.cr.data(), planar.cr.step(), y.data(), y.step(), cbcr.data(),
                                           cbcr.step(), w, h),
                status);
      for (int j = 0; j < h; ++j)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(*y.at(x, j), x < (w & ~1) && j < (h & ~1) ? *planar.y.at(x, j) : *yBefore.at(x, j));
      for (int j = 0; j < h / 2; ++j)
        for (int i = 0; i < w / 2; ++i) {
          // Byte 0 of each interleaved pair is Cb and byte 1 is Cr.
          ASSERT_EQ(cbcr.at(i, j)[0], *planar.cb.at(i, j)) << w << "x" << h << " at " << i << "," << j;
          ASSERT_EQ(cbcr.at(i, j)[1], *planar.cr.at(i, j)) << w << "x" << h << " at " << i << "," << j;
        }
      EXPECT_TRUE(y.OutsideUnchanged(yBefore) && cbcr.OutsideUnchanged(cbcrBefore));

      // Converts the semi-planar result back into fresh planes seeded 70, so equal chroma shows
      // the round trip is exact.
      Planes back(w, h, w / 2, h / 2, 70, padded);
      const Planes backBefore = back;
      ASSERT_EQ(YCbCr420SemiPlanarToPlanar(y.data(), y.step(), cbcr.data(), cbcr.step(), back.y.data(), back.y.step(),
                                           back.cb.data(), back.cb.step(), back.cr.data(), back.cr.step(), w, h),
                status);
      EXPECT_EQ(back.cb.Pixels(), planar.cb.Pixels());
      EXPECT_EQ(back.cr.Pixels(), planar.cr.Pixels());
      for (int j = 0; j < h; ++j)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(*back.y.at(x, j), x < (w & ~1) && j < (h & ~1) ? *y.at(x, j) : *backBefore.y.at(x, j));
      EXPECT_TRUE(back.OutsideUnchanged(backBefore));
    }
}

TEST(Chroma422Interleaved, PacksAndUnpacksPixelPairs) {
  for (const bool padded : {true, false})
    for (const auto& [w, h] : kSizes) {
      // 4:2:2 keeps every row, so only an odd width gives 35.
      const int status = w % 2 ? 35 : 0;
      const Planes planar(w, h, w / 2, h, 80, padded);
      // Two bytes per pixel over the even width, each pixel pair packed as Y0 Cb Y1 Cr.
      Image packed(w & ~1, h, 2, padded ? 7 : 0, 81);
      const Image packedBefore = packed;
      ASSERT_EQ(YCbCr422PlanarToInterleaved(planar.y.data(), planar.y.step(), planar.cb.data(), planar.cb.step(),
                                            planar.cr.data(), planar.cr.step(), packed.data(), packed.step(), w, h),
                status);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w / 2; ++i) {
          const uint8_t* p = packed.at(2 * i, j);
          const std::vector<uint8_t> got(p, p + 4);
          const std::vector<uint8_t> want = {*planar.y.at(2 * i, j), *planar.cb.at(i, j), *planar.y.at(2 * i + 1, j),
                                             *planar.cr.at(i, j)};
          ASSERT_EQ(got, want) << w << "x" << h << " pair " << i << " row " << j;
        }
      EXPECT_TRUE(packed.OutsideUnchanged(packedBefore));

      Planes back(w, h, w / 2, h, 90, padded);
      const Planes backBefore = back;
      ASSERT_EQ(YCbCr422InterleavedToPlanar(packed.data(), packed.step(), back.y.data(), back.y.step(), back.cb.data(),
                                            back.cb.step(), back.cr.data(), back.cr.step(), w, h),
                status);
      EXPECT_EQ(back.cb.Pixels(), planar.cb.Pixels());
      EXPECT_EQ(back.cr.Pixels(), planar.cr.Pixels());
      for (int j = 0; j < h; ++j)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(*back.y.at(x, j), x < (w & ~1) ? *planar.y.at(x, j) : *backBefore.y.at(x, j));
      EXPECT_TRUE(back.OutsideUnchanged(backBefore));
    }
}

TEST(ChromaLayouts, RejectBadArguments) {
  uint8_t a[64] = {}, b[64] = {}, c[64] = {}, d[64] = {}, e[64] = {}, f[64] = {};
  const std::vector<uint8_t> untouched(64, 0);
  // Both down-sampling functions reject a null pointer with -8, a zero step with -14, and width 1
  // or height 0 with -6.
  for (auto down : {YCbCr444PlanarTo420Planar, YCbCr444PlanarTo422Planar}) {
    EXPECT_EQ(down(a, 8, b, 8, c, 8, d, 8, nullptr, 4, f, 4, 4, 4), -8);
    EXPECT_EQ(down(a, 8, b, 8, c, 8, d, 8, e, 4, f, 0, 4, 4), -14);
    EXPECT_EQ(down(a, 8, b, 8, c, 8, d, 8, e, 4, f, 4, 1, 4), -6);
    EXPECT_EQ(down(a, 8, b, 8, c, 8, d, 8, e, 4, f, 4, 4, 0), -6);
  }
  // Height 1 is rejected only for 4:2:0, which needs two rows per chroma row; 4:2:2 accepts it, as
  // the alignment test below shows.
  EXPECT_EQ(YCbCr444PlanarTo420Planar(a, 8, b, 8, c, 8, d, 8, e, 4, f, 4, 4, 1), -6);
  EXPECT_EQ(YCbCr420PlanarToSemiPlanar(a, 8, b, 4, nullptr, 4, d, 8, e, 8, 4, 4), -8);
  // A negative step gets -14, as a zero one does.
  EXPECT_EQ(YCbCr420PlanarToSemiPlanar(a, 8, b, 4, c, 4, d, -8, e, 8, 4, 4), -14);
  EXPECT_EQ(YCbCr420PlanarToSemiPlanar(a, 8, b, 4, c, 4, d, 8, e, 8, 4, 1), -6);
  EXPECT_EQ(YCbCr420SemiPlanarToPlanar(a, 8, nullptr, 8, d, 8, e, 4, f, 4, 4, 4), -8);
  EXPECT_EQ(YCbCr420SemiPlanarToPlanar(a, 8, b, 0, d, 8, e, 4, f, 4, 4, 4), -14);
  EXPECT_EQ(YCbCr420SemiPlanarToPlanar(a, 8, b, 8, d, 8, e, 4, f, 4, 1, 4), -6);
  EXPECT_EQ(YCbCr422PlanarToInterleaved(a, 8, b, 4, c, 4, nullptr, 16, 4, 4), -8);
  EXPECT_EQ(YCbCr422PlanarToInterleaved(a, 8, b, 4, c, 0, d, 16, 4, 4), -14);
  EXPECT_EQ(YCbCr422PlanarToInterleaved(a, 8, b, 4, c, 4, d, 16, 1, 4), -6);
  EXPECT_EQ(YCbCr422InterleavedToPlanar(nullptr, 16, d, 8, e, 4, f, 4, 4, 4), -8);
  EXPECT_EQ(YCbCr422InterleavedToPlanar(a, 16, d, 8, e, -4, f, 4, 4, 4), -14);
  EXPECT_EQ(YCbCr422InterleavedToPlanar(a, 16, d, 8, e, 4, f, 4, 4, 0), -6);
  // No rejected call wrote to any output.
  for (const uint8_t* out : {d, e, f}) EXPECT_EQ(std::vector<uint8_t>(out, out + 64), untouched);
}

// Vector steps are placed by where the rows lie within a cache line: with the
// output at every offset from a 64-byte boundary (and the sources at others),
// each chroma output is exact and nothing around it is written.
TEST(ChromaLayouts, EveryRowAlignment) {
  // 165 chroma samples: up to 63 before the first whole 64-sample step, one
  // or two whole steps, and a tail.
  constexpr int kWidth = 330, kHalf = kWidth / 2;
  // Each case converts into out and computes the expected byte k from the two source buffers.
  struct Case {
    const char* name;
    size_t outSize;
    // full: two rows of kWidth bytes; half: two rows of kHalf bytes.
    std::function<int32_t(const uint8_t* full, const uint8_t* half, uint8_t* out)> call;
    std::function<int(const uint8_t* full, const uint8_t* half, size_t k)> want;
  };
  // Luma and Cr outputs land in these fixed buffers; only the output passed as out is placed and
  // checked.
  std::vector<uint8_t> yOut(2 * kWidth), crOut(2 * kHalf);
  const Case cases[] = {
      {"444 to 420", kHalf,
       [&](const uint8_t* full, const uint8_t*, uint8_t* out) {
         // One buffer serves as Y, Cb and Cr, so the Cb result is the 2x2 mean of the two full
         // rows.
         return YCbCr444PlanarTo420Planar(full, kWidth, full, kWidth, full, kWidth, yOut.data(), kWidth, out, kHalf,
                                          crOut.data(), kHalf, kWidth, 2);
       },
       [](const uint8_t* full, const uint8_t*, size_t k) {
         return (full[2 * k] + full[2 * k + 1] + full[kWidth + 2 * k] + full[kWidth + 2 * k + 1] + 3) / 4;
       }},
      {"444 to 422", kHalf,
       [&](const uint8_t* full, const uint8_t*, uint8_t* out) {
         return YCbCr444PlanarTo422Planar(full, kWidth, full, kWidth, full, kWidth, yOut.data(), kWidth, out, kHalf,
                                          crOut.data(), kHalf, kWidth, 1);
       },
       [](const uint8_t* full, const uint8_t*, size_t k) { return (full[2 * k] + full[2 * k + 1] + 1) / 2; }},
      {"420 to semi-planar", kWidth,
       [&](const uint8_t* full, const uint8_t* half, uint8_t* out) {
         // half holds the Cb row and then the Cr row, kHalf bytes each. Output byte k is Cb[k / 2]
         // for even k and Cr[k / 2] for odd k, so k = 5 reads half[165 + 2].
         return YCbCr420PlanarToSemiPlanar(full, kWidth, half, kHalf, half + kHalf, kHalf, yOut.data(), kWidth, out,
                                           kWidth, kWidth, 2);
       },
       [](const uint8_t*, const uint8_t* half, size_t k) { return int{half[k % 2 * kHalf + k / 2]}; }},
      {"422 to interleaved", 2 * kWidth,
       [&](const uint8_t* full, const uint8_t* half, uint8_t* out) {
         // With height 1, out gets 2 * kWidth bytes, four per pixel pair.
         return YCbCr422PlanarToInterleaved(full, kWidth, half, kHalf, half + kHalf, kHalf, out, 2 * kWidth, kWidth,
                                            1);
       },
       [](const uint8_t* full, const uint8_t* half, size_t k) {
         // k = 7 gives pair 1 and at 3, the pair's Cr byte half[kHalf + 1]. Positions 0 and 2 read
         // the Y bytes full[2 * pair] and full[2 * pair + 1].
         const size_t pair = k / 4, at = k % 4;
         return int{at % 2 == 0 ? full[2 * pair + at / 2] : half[at / 2 * kHalf + pair]};
       }},
  };
  for (const auto& c : cases)
    for (int offset = 0; offset < 64; ++offset) {
      // The sources sit at offsets 5 * offset + 3 and 3 * offset + 1, so their alignment moves
      // apart from the output's.
      const Placed full(2 * kWidth, offset * 5 + 3, 1), half(2 * kHalf, offset * 3 + 1, 2);
      Placed out(c.outSize, offset, 3);
      const Placed before = out;
      ASSERT_EQ(c.call(full.data(), half.data(), out.data()), 0) << c.name;
      std::vector<uint8_t> want(c.outSize);
      // Expected bytes come from the placed sources' actual contents, whatever the fill.
      for (size_t k = 0; k < want.size(); ++k) want[k] = static_cast<uint8_t>(c.want(full.data(), half.data(), k));
      EXPECT_EQ(out.Bytes(), want) << c.name << " at offset " << offset;
      EXPECT_TRUE(out.OutsideUnchanged(before)) << c.name << " at offset " << offset;
    }
}

}  // namespace
