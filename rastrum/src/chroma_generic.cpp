/*
 * Portable row kernels for halving chroma, interleaving two planes into byte pairs, and packing or
 * unpacking Y0 Cb Y1 Cr words. UpgradeChromaGeneric installs them, ChromaAt builds each level's
 * table once, and Chroma() returns the table for the selected level.
 */
#include "chroma_kernels.h"

namespace rastrum {
namespace {

void Down2x2Row(const uint8_t* row0, const uint8_t* row1, uint8_t* dst, int32_t count) {
  // count is the number of output samples, so 2*count bytes are read from each row. (sum+3)/4
  // rounds up: 10, 10, 10 and 11 sum to 41 and give 11.
  for (int32_t i = 0; i < count; ++i)
    dst[i] = static_cast<uint8_t>((row0[2 * i] + row0[2 * i + 1] + row1[2 * i] + row1[2 * i + 1] + 3) / 4);
}

void Down2x1Row(const uint8_t* row, uint8_t* dst, int32_t count) {
  // Adding 1 before halving rounds halves up: 7 and 8 give 8.
  for (int32_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>((row[2 * i] + row[2 * i + 1] + 1) / 2);
}

void MergePairsRow(const uint8_t* even, const uint8_t* odd, uint8_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    dst[2 * i] = even[i];
    dst[2 * i + 1] = odd[i];
  }
}

void SplitPairsRow(const uint8_t* src, uint8_t* even, uint8_t* odd, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    even[i] = src[2 * i];
    odd[i] = src[2 * i + 1];
  }
}

void PackYCbYCrRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t pairs) {
  // pairs counts pixel pairs: 2*pairs Y samples and pairs Cb and Cr samples are read, and 4*pairs
  // bytes are written.
  for (int32_t i = 0; i < pairs; ++i, dst += 4) {
    dst[0] = y[2 * i];
    dst[1] = cb[i];
    dst[2] = y[2 * i + 1];
    dst[3] = cr[i];
  }
}

void UnpackYCbYCrRow(const uint8_t* src, uint8_t* y, uint8_t* cb, uint8_t* cr, int32_t pairs) {
  for (int32_t i = 0; i < pairs; ++i, src += 4) {
    y[2 * i] = src[0];
    cb[i] = src[1];
    y[2 * i + 1] = src[2];
    cr[i] = src[3];
  }
}

}  // namespace

void UpgradeChromaGeneric(ChromaKernels& table) {
  table.down2x2Row = Down2x2Row;
  table.down2x1Row = Down2x1Row;
  table.mergePairsRow = MergePairsRow;
  table.splitPairsRow = SplitPairsRow;
  table.packYCbYCrRow = PackYCbYCrRow;
  table.unpackYCbYCrRow = UnpackYCbYCrRow;
}

const ChromaKernels& ChromaAt(SimdLevel level) {
  static const auto tables =
      BuildLevelTables<ChromaKernels>({UpgradeChromaGeneric, UpgradeChromaSse2, nullptr, UpgradeChromaAvx2, UpgradeChromaAvx512});
  return tables[static_cast<int>(level)];
}

const ChromaKernels& Chroma() { return ChromaAt(SelectedLevel()); }

}  // namespace rastrum
