#include "resize_plan_cache.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace rastrum {
namespace {

AxisPlans BuildAxisPlans(const ResizeKey& key) {
  constexpr int32_t kTotal = 1 << kResizeWeightBits;
  if (key.filter != ResizeFilter::kArea)
    return {BuildFilterPlan(key.filter, key.srcHeight, key.dstHeight, kTotal),
            BuildFilterPlan(key.filter, key.srcWidth, key.dstWidth, kTotal), false};
  // Usual reductions (1080 to 480 rows: boundaries on quarter rows) sum their
  // rows exactly with byte weights, at twice the speed of 16-bit ones.
  if (const int32_t small = SmallAreaTotal(key.srcHeight, key.dstHeight)) {
    const int32_t columnTotal = ((1 << kColumnPassShift) + small - 1) / small;
    return {BuildAreaPlan(key.srcHeight, key.dstHeight, small), BuildAreaPlan(key.srcWidth, key.dstWidth, columnTotal),
            true};
  }
  return {BuildAreaPlan(key.srcHeight, key.dstHeight, kTotal), BuildAreaPlan(key.srcWidth, key.dstWidth, kTotal),
          false};
}

// Enough for a stream's targets and a caller's occasional other resize.
constexpr std::size_t kKeptTables = 4;

}  // namespace

ResizeTables::ResizeTables(const ResizeKey& key)
    : axes(BuildAxisPlans(key)), columnTables(axes.columns, key.layout, key.order, key.withBlocks) {}

std::shared_ptr<const ResizeTables> TablesFor(const ResizeKey& key) {
  struct Entry {
    ResizeKey key;
    std::shared_ptr<const ResizeTables> tables;
  };
  static std::mutex mutex;
  static std::array<Entry, kKeptTables> kept;  // most recently used first
  // The kept tables for key moved to the front, or null; under the lock.
  const auto findKept = [&]() -> std::shared_ptr<const ResizeTables> {
    const auto found = std::find_if(kept.begin(), kept.end(), [&](const Entry& e) { return e.tables && e.key == key; });
    if (found == kept.end()) return nullptr;
    std::rotate(kept.begin(), found, found + 1);
    return kept.front().tables;
  };
  {
    const std::lock_guard lock(mutex);
    if (auto tables = findKept()) return tables;
  }
  // Built outside the lock: other threads' resizes need not wait for it.
  auto tables = std::make_shared<const ResizeTables>(key);
  const std::lock_guard lock(mutex);
  // Another thread may have built the same tables meanwhile; keeping both
  // would push out another geometry's.
  if (auto keptTables = findKept()) return keptTables;
  std::rotate(kept.begin(), kept.end() - 1, kept.end());
  kept.front() = {key, tables};
  return tables;
}

}  // namespace rastrum
