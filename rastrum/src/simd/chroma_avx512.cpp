// AVX-512 chroma kernels, 64 chroma samples per step. Whole steps start where
// the destination is 64-byte aligned, so their stores never split a cache
// line; the samples before and after them go in one masked step each, which
// reads and writes nothing beyond the row. Bytes are packed and interleaved
// with one byte permute per store (of two vectors, or of one where both
// inputs fit it), which takes VBMI; without it the AVX2 kernels stay.
#include "avx512_intrinsics.h"

#include <array>

#include "../chroma_kernels.h"

namespace rastrum {
namespace {

// On everything that permutes bytes, and on all that inlines it.
#define RASTRUM_VBMI __attribute__((target("avx512vbmi")))

constexpr int32_t kStep = 64;

// The mask of the first `bytes` bytes of a vector; none below 1, all above 63.
__mmask64 LowMask(int32_t bytes) {
  if (bytes <= 0) return 0;
  return bytes >= 64 ? ~__mmask64{0} : (__mmask64{1} << bytes) - 1;
}

// Loads and stores of a whole step, and of a step cut short to its first
// `bytes` bytes. LoadHalves puts the first `bytes` bytes (32 at most) of a in
// a vector's low half and those of b in its high half.
struct Whole {
  static __m512i Load(const uint8_t* p, int32_t) { return _mm512_loadu_si512(p); }
  static __m512i LoadHalves(const uint8_t* a, const uint8_t* b, int32_t) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a))),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), 1);
  }
  static void Store(uint8_t* p, __m512i v, int32_t) { _mm512_storeu_si512(p, v); }
};

struct Part {
  static __m512i Load(const uint8_t* p, int32_t bytes) { return _mm512_maskz_loadu_epi8(LowMask(bytes), p); }
  static __m512i LoadHalves(const uint8_t* a, const uint8_t* b, int32_t bytes) {
    const auto mask = static_cast<__mmask32>(LowMask(bytes < 32 ? bytes : 32));
    return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi8(mask, a)),
                              _mm256_maskz_loadu_epi8(mask, b), 1);
  }
  static void Store(uint8_t* p, __m512i v, int32_t bytes) { _mm512_mask_storeu_epi8(p, LowMask(bytes), v); }
};

// step.template operator()<Whole>(i, kStep) over whole steps from the first
// sample whose output (dstBytes bytes a sample) starts 64-byte aligned, and
// <Part>(i, n) over the n < 64 samples before and after them.
template <class Step>
RASTRUM_VBMI void Run(const uint8_t* dst, int32_t dstBytes, int32_t count, const Step& step) {
  int32_t i = static_cast<int32_t>((0 - reinterpret_cast<uintptr_t>(dst)) % 64) / dstBytes;
  if (i > count) i = count;
  if (i > 0) step.template operator()<Part>(0, i);
  for (; i + kStep <= count; i += kStep) step.template operator()<Whole>(i, kStep);
  if (i < count) step.template operator()<Part>(i, count - i);
}

__m512i PairSums(__m512i a) { return _mm512_maddubs_epi16(a, _mm512_set1_epi8(1)); }

// (a + 1) >> 1 in each word.
__m512i HalfRoundedUp(__m512i a) { return _mm512_avg_epu16(a, _mm512_setzero_si512()); }

// Byte indexes into the 128 bytes of two vectors a, b (b's from 64 on).
using Picks = std::array<uint8_t, 64>;

// The low bytes of a's words, then of b's.
constexpr Picks LowBytePicks() {
  Picks picks{};
  for (int j = 0; j < 64; ++j) picks[j] = static_cast<uint8_t>(2 * j);
  return picks;
}

// a[from], b[from], a[from + 1], b[from + 1], ...
constexpr Picks AlternatePicks(int from) {
  Picks picks{};
  for (int j = 0; j < 32; ++j) {
    picks[2 * j] = static_cast<uint8_t>(from + j);
    picks[2 * j + 1] = static_cast<uint8_t>(64 + from + j);
  }
  return picks;
}

// v[0], v[32], v[1], v[33], ...: the two halves of one vector alternating.
constexpr Picks HalvesAlternatePicks() {
  Picks picks{};
  for (int j = 0; j < 32; ++j) {
    picks[2 * j] = static_cast<uint8_t>(j);
    picks[2 * j + 1] = static_cast<uint8_t>(32 + j);
  }
  return picks;
}

RASTRUM_VBMI __m512i Permute(__m512i a, const Picks& picks, __m512i b) {
  return _mm512_permutex2var_epi8(a, _mm512_loadu_si512(picks.data()), b);
}

// Words of a and b (each below 256) to bytes in their order.
RASTRUM_VBMI __m512i PackInOrder(__m512i a, __m512i b) {
  static constexpr Picks kLow = LowBytePicks();
  return Permute(a, kLow, b);
}

// Bytes of a and b alternating: the first 64 into first, the rest into second.
RASTRUM_VBMI void Interleave(__m512i a, __m512i b, __m512i& first, __m512i& second) {
  static constexpr Picks kFirst = AlternatePicks(0), kSecond = AlternatePicks(32);
  // Without the hold each source is loaded again for the second permute, which
  // made the interleaving rows a fifth slower.
  a = HeldInRegister(a);
  b = HeldInRegister(b);
  first = Permute(a, kFirst, b);
  second = Permute(a, kSecond, b);
}

// One step of each kernel over samples i .. i + n - 1, loading and storing
// through Io.
struct Down2x2Step {
  const uint8_t *row0, *row1;
  uint8_t* dst;
  template <class Io>
  RASTRUM_VBMI void operator()(int32_t i, int32_t n) const {
    __m512i half[2];
    for (int h = 0; h < 2; ++h) {
      const int32_t at = 2 * i + kStep * h, bytes = 2 * n - kStep * h;
      const __m512i a = PairSums(Io::Load(row0 + at, bytes)), b = PairSums(Io::Load(row1 + at, bytes));
      // ((a + b + 1) >> 1 + 1) >> 1 is (a + b + 3) >> 2, and no word overflows.
      half[h] = HalfRoundedUp(_mm512_avg_epu16(a, b));
    }
    Io::Store(dst + i, PackInOrder(half[0], half[1]), n);
  }
};

struct Down2x1Step {
  const uint8_t* row;
  uint8_t* dst;
  template <class Io>
  RASTRUM_VBMI void operator()(int32_t i, int32_t n) const {
    __m512i half[2];
    for (int h = 0; h < 2; ++h) half[h] = HalfRoundedUp(PairSums(Io::Load(row + 2 * i + kStep * h, 2 * n - kStep * h)));
    Io::Store(dst + i, PackInOrder(half[0], half[1]), n);
  }
};

struct MergePairsStep {
  const uint8_t *even, *odd;
  uint8_t* dst;
  template <class Io>
  RASTRUM_VBMI void operator()(int32_t i, int32_t n) const {
    // Each half step's even and odd samples side by side in one vector, so
    // its store takes a one-source permute.
    static constexpr Picks kHalves = HalvesAlternatePicks();
    const __m512i halves = _mm512_loadu_si512(kHalves.data());
    for (int32_t at = i; at < i + n; at += kStep / 2) {
      const int32_t left = i + n - at;
      Io::Store(dst + 2 * at, _mm512_permutexvar_epi8(halves, Io::LoadHalves(even + at, odd + at, left)), 2 * left);
    }
  }
};

struct PackYCbYCrStep {
  const uint8_t *y, *cb, *cr;
  uint8_t* dst;
  template <class Io>
  RASTRUM_VBMI void operator()(int32_t i, int32_t n) const {
    __m512i chroma[2];
    Interleave(Io::Load(cb + i, n), Io::Load(cr + i, n), chroma[0], chroma[1]);
    for (int h = 0; h < 2; ++h) {
      __m512i first, second;
      Interleave(Io::Load(y + 2 * i + kStep * h, 2 * n - kStep * h), chroma[h], first, second);
      Io::Store(dst + 4 * i + 2 * kStep * h, first, 4 * n - 2 * kStep * h);
      Io::Store(dst + 4 * i + 2 * kStep * h + kStep, second, 4 * n - 2 * kStep * h - kStep);
    }
  }
};

RASTRUM_VBMI void Down2x2(const uint8_t* row0, const uint8_t* row1, uint8_t* dst, int32_t count) {
  Run(dst, 1, count, Down2x2Step{row0, row1, dst});
}

RASTRUM_VBMI void Down2x1(const uint8_t* row, uint8_t* dst, int32_t count) {
  Run(dst, 1, count, Down2x1Step{row, dst});
}

RASTRUM_VBMI void MergePairs(const uint8_t* even, const uint8_t* odd, uint8_t* dst, int32_t count) {
  Run(dst, 2, count, MergePairsStep{even, odd, dst});
}

RASTRUM_VBMI void PackYCbYCr(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* dst, int32_t pairs) {
  Run(dst, 4, pairs, PackYCbYCrStep{y, cb, cr, dst});
}

#undef RASTRUM_VBMI

}  // namespace

void UpgradeChromaAvx512(ChromaKernels& table) {
  __builtin_cpu_init();  // the table may be built before the level is detected
  if (!__builtin_cpu_supports("avx512vbmi")) return;
  table.down2x2Row = Down2x2;
  table.down2x1Row = Down2x1;
  table.mergePairsRow = MergePairs;
  table.packYCbYCrRow = PackYCbYCr;
}

}  // namespace rastrum
