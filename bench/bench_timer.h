// A small timing harness shared by the benchmark programs: warm-up, then
// several rounds of a fixed minimum length, reporting the median time per call.
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace vexa_bench {

struct BenchOptions {
  double warmUpSeconds = 0.1;
  double roundSeconds = 0.25;  // each round repeats the call at least this long
  int rounds = 5;
};

// Mean seconds per call of fn() over calls repeated for at least `seconds`.
template <class Fn>
double SecondsPerCall(Fn& fn, double seconds) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  long calls = 0;
  double elapsed = 0;
  do {
    fn();
    ++calls;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return elapsed / static_cast<double>(calls);
}

inline double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Median over the rounds of the mean seconds per call of fn().
template <class Fn>
double MedianSecondsPerCall(Fn&& fn, const BenchOptions& options = {}) {
  SecondsPerCall(fn, options.warmUpSeconds);
  std::vector<double> perCall;
  for (int i = 0; i < options.rounds; ++i) perCall.push_back(SecondsPerCall(fn, options.roundSeconds));
  return Median(perCall);
}

// The same for a candidate and its anchor in alternating rounds, so a change
// of machine load falls on both alike: {candidate, anchor} seconds per call.
template <class Candidate, class Anchor>
std::pair<double, double> MedianSecondsPerCallAlternating(Candidate&& candidate, Anchor&& anchor,
                                                          const BenchOptions& options = {}) {
  SecondsPerCall(candidate, options.warmUpSeconds);
  SecondsPerCall(anchor, options.warmUpSeconds);
  std::vector<double> candidateTimes, anchorTimes;
  for (int i = 0; i < options.rounds; ++i) {
    candidateTimes.push_back(SecondsPerCall(candidate, options.roundSeconds));
    anchorTimes.push_back(SecondsPerCall(anchor, options.roundSeconds));
  }
  return {Median(candidateTimes), Median(anchorTimes)};
}

inline double MegapixelsPerSecond(int width, int height, double secondsPerCall) {
  return static_cast<double>(width) * height / secondsPerCall / 1e6;
}

}  // namespace vexa_bench
