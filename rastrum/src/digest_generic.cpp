/*
 * Plain C++ row digest kernel. DigestRows hands each row to DigestRow, which reads the row's
 * 4-byte pixels as 32-bit words and adds keyed products of pixel pairs into sixteen 64-bit sums,
 * placed 16 words apart per row. UpgradeDigestGeneric installs DigestRows, DigestAt builds the
 * per-level tables once, and Digest picks the table of the selected level.
 */
#include <cstddef>
#include <cstring>

#include "digest_kernels.h"

namespace rastrum {
namespace {

uint32_t Pixel(const uint8_t* row, int32_t width, int32_t x) {
  uint32_t word = 0;
  if (x < width) std::memcpy(&word, row + 4 * static_cast<std::ptrdiff_t>(x), sizeof word);
  return word;
}

void DigestRow(const uint8_t* row, int32_t width, const uint32_t* key, uint64_t* digest) {
  uint64_t* first = digest;
  uint64_t* second = digest + 8;
  // The lanes must be zeroed first because the loop below only adds into them.
  for (int lane = 0; lane < 8; ++lane) first[lane] = second[lane] = 0;
  // Width 5 pads to 16, so the loop runs x = 0 to 14 and reads key words up to index 19; a width
  // of 17 pads to 32.
  const int32_t padded = 16 * ((width + 15) / 16);
  for (int32_t x = 0; x < padded; x += 2) {
    const uint32_t even = Pixel(row, width, x), odd = Pixel(row, width, x + 1);
    const int lane = (x % 16) / 2;
    first[lane] += uint64_t{static_cast<uint32_t>(even + key[x])} * static_cast<uint32_t>(odd + key[x + 1]);
    second[lane] += uint64_t{static_cast<uint32_t>(even + key[x + 4])} * static_cast<uint32_t>(odd + key[x + 5]);
  }
}

void DigestRows(const uint8_t* src, std::ptrdiff_t step, int32_t width, int32_t height, const uint32_t* key,
                uint64_t* digests) {
  for (int32_t y = 0; y < height; ++y)
    DigestRow(src + y * step, width, key, digests + 16 * static_cast<std::ptrdiff_t>(y));
}

}  // namespace

void UpgradeDigestGeneric(DigestKernels& table) { table.digestRows = DigestRows; }

const DigestKernels& DigestAt(SimdLevel level) {
  static const auto tables =
      BuildLevelTables<DigestKernels>({UpgradeDigestGeneric, nullptr, nullptr, UpgradeDigestAvx2, UpgradeDigestAvx512});
  return tables[static_cast<int>(level)];
}

const DigestKernels& Digest() { return DigestAt(SelectedLevel()); }

}  // namespace rastrum
