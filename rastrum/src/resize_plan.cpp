#include "resize_plan.h"

#include <algorithm>
#include <cstddef>

namespace rastrum {
namespace {

// Nearest integer, halves up; inline where lround is a library call, and the
// plans round a few thousand times per resize.
int32_t RoundToInt(double value) {
  const double shifted = value + 0.5;
  const auto truncated = static_cast<int32_t>(shifted);
  return truncated > shifted ? truncated - 1 : truncated;
}

}  // namespace

AxisPlanBuilder::AxisPlanBuilder(int32_t srcSize, int32_t dstSize, int32_t total) : srcSize_(srcSize), total_(total) {
  lo_.reserve(dstSize);
  count_.reserve(dstSize);
  offset_.reserve(static_cast<std::size_t>(dstSize) + 1);
  offset_.push_back(0);
  // Each destination index has about srcSize / dstSize + 2 taps, or a few
  // more when the kernel is wider.
  weights_.reserve(static_cast<std::size_t>(dstSize) * (srcSize / dstSize + 4));
}

void AxisPlanBuilder::Add(int32_t lo, const double* raw, int32_t count) {
  double total = 0;
  for (int32_t k = 0; k < count; ++k) total += raw[k];
  const double scale = total_ / total;
  quantized_.resize(static_cast<std::size_t>(count));
  double running = 0;
  int32_t previous = 0;
  for (int32_t k = 0; k < count; ++k) {
    running += raw[k];
    const int32_t rounded = RoundToInt(running * scale);
    quantized_[k] = static_cast<int16_t>(rounded - previous);
    previous = rounded;
  }
  // Zero weights at either end would only cost taps.
  int32_t begin = 0, end = count;
  while (end > begin + 1 && quantized_[end - 1] == 0) --end;
  while (begin < end - 1 && quantized_[begin] == 0) ++begin;
  weights_.insert(weights_.end(), quantized_.begin() + begin, quantized_.begin() + end);
  lo_.push_back(lo + begin);
  count_.push_back(end - begin);
  offset_.push_back(static_cast<int32_t>(weights_.size()));
}

AxisPlan AxisPlanBuilder::Finish() {
  AxisPlan plan;
  const int32_t maxCount = count_.empty() ? 1 : *std::max_element(count_.begin(), count_.end());
  plan.taps = (maxCount + 1) & ~1;
  const std::size_t size = lo_.size();
  plan.first.resize(size);
  plan.weights.assign(size * plan.taps, 0);
  for (std::size_t i = 0; i < size; ++i) {
    // Slots start early enough that all of them stay inside the source, so a
    // kernel reading every slot reads at most one padding pixel past it.
    const int32_t first = std::max(0, std::min(lo_[i], srcSize_ - plan.taps));
    plan.first[i] = first;
    std::copy(weights_.begin() + offset_[i], weights_.begin() + offset_[i + 1],
              plan.weights.begin() + static_cast<std::ptrdiff_t>(i * plan.taps + (lo_[i] - first)));
  }
  return plan;
}

ColumnTables::ColumnTables(const AxisPlan& plan, ColumnLayout layout, const ChannelOrder& order, bool withBlocks)
    : plan_{plan.taps,
            plan.first.data(),
            plan.weights.data(),
            static_cast<int32_t>(plan.first.size()),
            nullptr,
            {0, nullptr, nullptr, nullptr},
            {0, 1, 2}} {
  if (layout == ColumnLayout::kC4ToC3) std::copy(order.begin(), order.end(), plan_.order);
  const std::size_t destinations = plan.first.size();
  pairWeights_.resize(destinations * plan.taps * 4);
  for (std::size_t x = 0; x < destinations; ++x)
    for (std::size_t t = 0; t < static_cast<std::size_t>(plan.taps); t += 2)
      for (std::size_t copy = 0; copy < 4; ++copy) {
        const std::size_t at = ((t / 2) * destinations + x) * 8 + 2 * copy;
        pairWeights_[at] = plan.weights[x * plan.taps + t];
        pairWeights_[at + 1] = plan.weights[x * plan.taps + t + 1];
      }
  plan_.pairWeights = pairWeights_.data();
  if (!withBlocks) return;
  const int32_t samplesPerPixel = SourceSamples(layout);
  const std::size_t bytesPerPixel = DestinationBytes(layout);
  const std::size_t blocks = destinations * bytesPerPixel / kColumnBlockSamples;
  const std::size_t pairs = plan.taps / 2, lanes = 2 * kColumnBlockSamples;
  windowStart_.resize(blocks);
  index_.resize(blocks * lanes);
  weights_.resize(blocks * pairs * lanes);
  // Destination byte b * kColumnBlockSamples + i is byte c of pixel x; both
  // are stepped along rather than divided out.
  std::size_t x = 0, c = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const int64_t start = int64_t(plan.first[x]) * samplesPerPixel;
    windowStart_[b] = static_cast<int32_t>(start);
    for (std::size_t i = 0; i < kColumnBlockSamples; ++i) {
      // first[] never decreases, so only the right end can leave the window.
      const int64_t channel = c < 3 ? plan_.order[c] : int64_t(c);
      const int64_t left = int64_t(plan.first[x]) * samplesPerPixel + channel - start;
      if (left + int64_t(plan.taps - 1) * samplesPerPixel >= kColumnBlockWindow) return;
      // The first tap pair's indices; kernels step them on by 2 pixels per pair.
      index_[b * lanes + 2 * i] = static_cast<int16_t>(left);
      index_[b * lanes + 2 * i + 1] = static_cast<int16_t>(left + samplesPerPixel);
      for (std::size_t p = 0; p < pairs; ++p) {
        const std::size_t at = (b * pairs + p) * lanes + 2 * i;
        weights_[at] = plan.weights[x * plan.taps + 2 * p];
        weights_[at + 1] = plan.weights[x * plan.taps + 2 * p + 1];
      }
      if (++c == bytesPerPixel) c = 0, ++x;
    }
  }
  plan_.blocks = {static_cast<int32_t>(blocks), windowStart_.data(), index_.data(), weights_.data()};
}

}  // namespace rastrum
