// Helpers shared by the vector files for taking rows or taps two at a time,
// with the count of pairs fixed at compile time where it is small (unrolled
// loops, values kept in registers). Internal linkage, as each file compiles
// them with its own flags.
#pragma once

#include <cstdint>
#include <type_traits>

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
      for (int p = 0; p < kPairs; ++p) hoisted_[p] = Wide::Broadcast(weights_ + 2 * p);
  }
  int32_t count() const { return pairs_; }
  const uint8_t* first(int32_t p) const { return rows_[2 * p]; }
  const uint8_t* second(int32_t p) const { return rows_[2 * p + 1]; }
  Vector weights(int32_t p) const {
    if constexpr (kPairs > 0) return hoisted_[p];
    return Wide::Broadcast(weights_ + 2 * p);
  }

 private:
  const uint8_t* const* rows_;
  const Weight* weights_;
  int32_t pairs_;
  Vector hoisted_[kPairs > 0 ? kPairs : 1];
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

}  // namespace
}  // namespace rastrum
