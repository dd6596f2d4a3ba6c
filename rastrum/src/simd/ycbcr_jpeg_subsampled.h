// The vector JFIF RGB888 -> YCbCr 4:2:2 interleaved and 4:2:0 semi-planar
// rows in one pass, over the per-ISA layer of ycbcr_jpeg_row.h, which adds
// for these LoadSplitBlock (lane i of half a holds the step's pixels 8 i on,
// of half b the pixels 8 (kLanes + i) on), AvgBytes, InterleaveLowBytes and
// InterleaveHighBytes, and LowQwords and HighQwords of two vectors.
//
// Every pixel's samples come from JpegConverter::Convert and are saturated to
// bytes before chroma is averaged, with the rounding of the chroma
// down-sampling kernels, so the bytes are those of the 4:4:4 conversion
// followed by the down-sampling and layout kernels.
#pragma once

#include <array>
#include <cstdint>

#include "ycbcr_jpeg_row.h"

namespace rastrum::jpeg_simd {

// Two sets of eight pixels' chroma bytes [cb0 .. cb7 | cr0 .. cr7] shuffled
// to [cb0 cr0 cb2 cr2 cb4 cr4 cb6 cr6 | cb1 cr1 cb3 cr3 cb5 cr5 cb7 cr7]: the
// pairs' first and second samples in two halves, in output order.
constexpr std::array<int8_t, 16> kFirstsThenSeconds = {0, 8, 2, 10, 4, 12, 6, 14, 1, 9, 3, 11, 5, 13, 7, 15};
// Words [cb0 .. cb3 | cr0 .. cr3 | cb4 .. cb7 | cr4 .. cr7] packed to bytes,
// shuffled to Cb, Cr pairs in order.
constexpr std::array<int8_t, 16> kCbCrPairs = {0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15};

template <class Isa>
struct JpegSubsampled {
  using V = typename Isa::Vector;
  using Converter = JpegConverter<Isa>;
  using Words = typename Converter::Words;
  static constexpr int32_t kLanes = Isa::kLanes;

  // Sixteen pixels per lane as Y0 Cb Y1 Cr. With the split halves, the low
  // halves of the interleaved vectors are the first half of the step's output
  // in order and the high halves the second.
  static void Row422(const uint8_t* src, uint8_t* dst, int32_t pairs) {
    constexpr int32_t kPairs = 8 * kLanes;
    const typename Converter::Masks masks = Converter::MakeMasks();
    const V firstsThenSeconds = Isa::Broadcast(kFirstsThenSeconds);
    int32_t i = 0;
    for (; i + kPairs <= pairs; i += kPairs) {
      const PixelBlock<Isa> block = Isa::LoadSplitBlock(src + 6 * i);
      const Words a = Converter::Convert(block.aHead, block.aTail, masks);
      const Words b = Converter::Convert(block.bHead, block.bTail, masks);
      const V luma = Isa::PackBytes(a.y, b.y);
      const V chromaA = Isa::Shuffle(Isa::PackBytes(a.cb, a.cr), firstsThenSeconds);
      const V chromaB = Isa::Shuffle(Isa::PackBytes(b.cb, b.cr), firstsThenSeconds);
      const V chroma = Isa::AvgBytes(Isa::LowQwords(chromaA, chromaB), Isa::HighQwords(chromaA, chromaB));
      uint8_t* d = dst + 4 * i;
      Isa::Store(d, Isa::InterleaveLowBytes(luma, chroma));
      Isa::Store(d + 16 * kLanes, Isa::InterleaveHighBytes(luma, chroma));
    }
    YCbCrAt(Isa::kTailLevel).rgb888ToYCbCr422JpegRow(src + 6 * i, dst + 4 * i, pairs - i);
  }

  // The [cb | cr] group sums of four pairs of both rows' words, as words.
  static V GroupSums(const Words& top, const Words& bottom, V ones) {
    return Isa::Add(Isa::MaddUbs(Isa::PackBytes(top.cb, top.cr), ones),
                    Isa::MaddUbs(Isa::PackBytes(bottom.cb, bottom.cr), ones));
  }

  // Sixteen pixels per lane of both rows, in the layout of JpegConverter::Row.
  // Written out without arrays, which GCC would keep on the stack.
  static void Rows420(const uint8_t* src0, const uint8_t* src1, uint8_t* y0, uint8_t* y1, uint8_t* cbcr,
                      int32_t pairs) {
    constexpr int32_t kPairs = 8 * kLanes;
    const typename Converter::Masks masks = Converter::MakeMasks();
    const V cbCrPairs = Isa::Broadcast(kCbCrPairs);
    const V ones = Isa::Broadcast(WeightPairs(1, 1));
    const V three = Isa::Set(3);
    int32_t i = 0;
    for (; i + kPairs <= pairs; i += kPairs) {
      const int32_t x = 2 * i;
      const PixelBlock<Isa> top = Isa::LoadBlock(src0 + 3 * x), bottom = Isa::LoadBlock(src1 + 3 * x);
      const Words topA = Converter::Convert(top.aHead, top.aTail, masks);
      const Words topB = Converter::Convert(top.bHead, top.bTail, masks);
      const Words bottomA = Converter::Convert(bottom.aHead, bottom.aTail, masks);
      const Words bottomB = Converter::Convert(bottom.bHead, bottom.bTail, masks);
      Isa::Store(y0 + x, Isa::InOrder(Isa::PackBytes(topA.y, topB.y)));
      Isa::Store(y1 + x, Isa::InOrder(Isa::PackBytes(bottomA.y, bottomB.y)));
      // Per half, [cb | cr] of four 2x2 groups: their rounded means.
      const V meansA = Isa::ShiftRightLogical(Isa::Add(GroupSums(topA, bottomA, ones), three), 2);
      const V meansB = Isa::ShiftRightLogical(Isa::Add(GroupSums(topB, bottomB, ones), three), 2);
      Isa::Store(cbcr + x, Isa::InOrder(Isa::Shuffle(Isa::PackBytes(meansA, meansB), cbCrPairs)));
    }
    YCbCrAt(Isa::kTailLevel)
        .rgb888ToYCbCr420JpegRows(src0 + 6 * i, src1 + 6 * i, y0 + 2 * i, y1 + 2 * i, cbcr + 2 * i, pairs - i);
  }

  static void Install(YCbCrKernels& table) {
    table.rgb888ToYCbCrJpegRow = Converter::Row;
    table.rgb888ToYCbCr422JpegRow = Row422;
    table.rgb888ToYCbCr420JpegRows = Rows420;
  }
};

}  // namespace rastrum::jpeg_simd
