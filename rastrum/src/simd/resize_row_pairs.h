// Row-pass helpers shared by the vector files: source rows taken two at a
// time, with the count of pairs fixed at compile time where it is small.
// Internal linkage, as each file compiles them with its own flags.
#pragma once

#include <cstdint>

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

// Runs Steps<pairs>::Run made for the row's count of pairs (Steps<0> for
// any other count) and returns where its vector steps stopped.
template <class Weight, template <int> class Steps>
int32_t RowSteps(const uint8_t* const* rows, const Weight* weights, int32_t count, int32_t begin, int32_t end,
                 int16_t* out) {
  switch (count / 2) {
    case 1:
      return Steps<1>::Run(rows, weights, count, begin, end, out);
    case 2:
      return Steps<2>::Run(rows, weights, count, begin, end, out);
    case 3:
      return Steps<3>::Run(rows, weights, count, begin, end, out);
    default:
      return Steps<0>::Run(rows, weights, count, begin, end, out);
  }
}

}  // namespace
}  // namespace rastrum
