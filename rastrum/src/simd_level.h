// The processor levels rastrum has kernels for, and the one in use.
#pragma once

#include <array>
#include <cstddef>

namespace rastrum {

enum class SimdLevel : int { kGeneric, kSse2, kSsse3, kAvx2, kAvx512 };
inline constexpr std::size_t kLevelCount = 5;

// The highest level this processor runs, lowered by RASTRUM_SIMD when set.
SimdLevel DetectLevel();
// Generic until ImgLibInitStatic selects a level.
SimdLevel SelectedLevel();
void SelectLevel(SimdLevel level);

// Whether asking for source rows well before a pass reads them pays. On AMD
// processors it does: their hardware prefetcher falls behind a pass reading
// several rows side by side. On Intel ones the hardware keeps up, and the
// requests only hold up the pass's own loads while they wait for fill buffers.
bool RowPrefetchPays();

// Whether kernels have the 64-bit mode's register file (16 vector registers,
// 32 with AVX-512) or the 32-bit one's 8, for kernels that keep many sums.
inline constexpr bool kManyVectorRegisters = sizeof(void*) == 8;

// A per-CPU file's contribution to a kernel table: it overwrites the entries it
// has a faster version of and leaves the rest as the level below set them.
template <class Table>
using TableUpgrade = void (*)(Table&);

// One table per level, each starting from the level below, so a kernel missing
// at some level falls back level by level down to the generic reference.
template <class Table>
std::array<Table, kLevelCount> BuildLevelTables(const std::array<TableUpgrade<Table>, kLevelCount>& upgrades) {
  std::array<Table, kLevelCount> tables{};
  Table current{};
  for (std::size_t level = 0; level < kLevelCount; ++level) {
    if (upgrades[level] != nullptr) upgrades[level](current);
    tables[level] = current;
  }
  return tables;
}

}  // namespace rastrum
