// Helpers shared by the vector files for taking rows or taps two at a time,
// with the count of pairs fixed at compile time where it is small (unrolled
// loops, values kept in registers). Internal linkage, as each file compiles
// them with its own flags.
#pragma once

#include <cstdint>
#include <type_traits>

#include "../resize_kernels.h"

namespace rastrum {
namespace {

// With kPairs fixed, row pointers and broadcast weights stay in registers
// across the whole row; the usual reductions and filters need one to three
// pairs. kPairs 0 reads them per step, for any count. Wide gives the vector
// type (Wide::Vector) and Wide::Broadcast(weights), a weight pair in every
// pair of lanes.
template <int kPairs, class Weight, class Wide>
class RowPairs {
  using Vector = typename Wide::Vector;

 public:
  RowPairs(const uint8_t* const* rows, const Weight* weights, int32_t count)
      : rows_(rows), weights_(weights), pairs_(kPairs ? kPairs : count / 2) {
    if constexpr (kPairs > 0)
      for (int p = 0; p < kPairs; ++p) {
        hoisted_[p] = Wide::Broadcast(weights_ + 2 * p);
        // Copied, as the kernels' stores could alias the caller's array and
        // would make the compiler reload each pointer every step.
        hoistedRows_[2 * p] = rows[2 * p];
        hoistedRows_[2 * p + 1] = rows[2 * p + 1];
      }
  }
  int32_t count() const { return pairs_; }
  const uint8_t* first(int32_t p) const { return kPairs > 0 ? hoistedRows_[2 * p] : rows_[2 * p]; }
  const uint8_t* second(int32_t p) const { return kPairs > 0 ? hoistedRows_[2 * p + 1] : rows_[2 * p + 1]; }
  Vector weights(int32_t p) const {
    if constexpr (kPairs > 0) return hoisted_[p];
    return Wide::Broadcast(weights_ + 2 * p);
  }

 private:
  static constexpr int kHoisted = kPairs > 0 ? kPairs : 1;
  const uint8_t* const* rows_;
  const Weight* weights_;
  int32_t pairs_;
  Vector hoisted_[kHoisted];
  const uint8_t* hoistedRows_[2 * kHoisted];
};

// Calls f(std::integral_constant<int, pairs>) for the usual counts of one to
// three pairs, and f(std::integral_constant<int, 0>) for any other, meaning
// the count is read at run time.
template <class F>
decltype(auto) WithFixedPairs(int32_t pairs, F&& f) {
  switch (pairs) {
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    default:
      return f(std::integral_constant<int, 0>{});
  }
}

// Runs Steps<pairs>::Run made for the row's count of pairs and returns where
// its vector steps stopped.
template <class Weight, template <int> class Steps>
int32_t RowSteps(const uint8_t* const* rows, const Weight* weights, int32_t count, int32_t begin, int32_t end,
                 int16_t* out) {
  return WithFixedPairs(
      count / 2, [&](auto pairs) { return Steps<decltype(pairs)::value>::Run(rows, weights, count, begin, end, out); });
}

// The byte-weight row pass (exact sums, pmaddubsw on interleaved row pairs)
// at any vector width. Wide gives, besides Vector and Broadcast: kBytes per
// step, Zero(), Load(p), UnpackLo8 / UnpackHi8, MaddUbs, Add16, and
// Store(out, low, high), which writes the 16-bit sums of the low and high
// unpacked halves back in column order.
template <class Wide>
struct SmallRowSteps {
  template <int kPairs>
  struct Fixed {
    static int32_t Run(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                       int16_t* out) {
      const RowPairs<kPairs, int8_t, Wide> pairs(rows, weights, count);
      int32_t i = begin;
      for (; i + Wide::kBytes <= end; i += Wide::kBytes) {
        typename Wide::Vector low = Wide::Zero(), high = Wide::Zero();
        for (int32_t p = 0; p < pairs.count(); ++p) {
          const auto w = pairs.weights(p);
          const auto a = Wide::Load(pairs.first(p) + i), b = Wide::Load(pairs.second(p) + i);
          low = Wide::Add16(low, Wide::MaddUbs(Wide::UnpackLo8(a, b), w));
          high = Wide::Add16(high, Wide::MaddUbs(Wide::UnpackHi8(a, b), w));
        }
        Wide::Store(out + i, low, high);
      }
      return i;
    }
  };
};

// The byte-weight row kernel at Wide's width; the level below does rows
// narrower than one step.
template <class Wide, SimdLevel kBelow>
void FilterRowsSmallWith(const uint8_t* const* rows, const int8_t* weights, int32_t count, int32_t begin, int32_t end,
                         int16_t* out) {
  // Loads split over two cache lines cost more, and the rows of one image
  // usually share their alignment: one unaligned step covers the head, and
  // the steps after it start where the first row's loads fall on whole
  // vectors, some of them redoing a few of its columns. Likewise one
  // unaligned step covers the tail, rather than the levels below in turn.
  const auto steps = RowSteps<int8_t, SmallRowSteps<Wide>::template Fixed>;
  if (end - begin < Wide::kBytes) return ResizeAt(kBelow).filterRowsSmall(rows, weights, count, begin, end, out);
  const auto address = reinterpret_cast<std::uintptr_t>(rows[0] + begin);
  const int32_t head = static_cast<int32_t>((Wide::kBytes - address % Wide::kBytes) % Wide::kBytes);
  int32_t from = begin;
  if (head != 0) {
    steps(rows, weights, count, begin, begin + Wide::kBytes, out);
    from = begin + head;
  }
  if (steps(rows, weights, count, from, end, out) < end) steps(rows, weights, count, end - Wide::kBytes, end, out);
}

}  // namespace
}  // namespace rastrum
