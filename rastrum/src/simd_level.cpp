#include "simd_level.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace rastrum {
namespace {

std::atomic<SimdLevel> gSelected{SimdLevel::kGeneric};

SimdLevel ProcessorLevel() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("bmi2"))
    return SimdLevel::kAvx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")) return SimdLevel::kAvx2;
  // SSE3 adds nothing the kernels use, so an SSE3-only processor runs SSE2.
  if (__builtin_cpu_supports("ssse3")) return SimdLevel::kSsse3;
  if (__builtin_cpu_supports("sse2")) return SimdLevel::kSse2;
#endif
  return SimdLevel::kGeneric;
}

// RASTRUM_SIMD=generic|sse2|ssse3|avx2|avx512 caps the level; tests and
// benchmarks use it to run every kernel set. It never raises the level above
// what the processor has.
bool LevelFromEnvironment(SimdLevel& level) {
  const char* value = std::getenv("RASTRUM_SIMD");
  if (value == nullptr) return false;
  static constexpr const char* kNames[kLevelCount] = {"generic", "sse2", "ssse3", "avx2", "avx512"};
  for (std::size_t i = 0; i < kLevelCount; ++i) {
    if (std::strcmp(value, kNames[i]) == 0) {
      level = static_cast<SimdLevel>(i);
      return true;
    }
  }
  return false;
}

}  // namespace

SimdLevel DetectLevel() {
  SimdLevel level = ProcessorLevel();
  SimdLevel requested;
  if (LevelFromEnvironment(requested) && requested < level) level = requested;
  return level;
}

bool RowPrefetchPays() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_is("amd");
#else
  return false;
#endif
}

SimdLevel SelectedLevel() { return gSelected.load(std::memory_order_acquire); }

void SelectLevel(SimdLevel level) { gSelected.store(level, std::memory_order_release); }

}  // namespace rastrum
