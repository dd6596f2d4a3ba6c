// A small timing harness shared by the benchmark programs: warm-up, then
// several rounds of a fixed minimum length, reporting the median time per call.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace vexa_bench {

struct BenchOptions {
  double warmUpSeconds = 0.1;
  double roundSeconds = 0.25;  // each round repeats the call at least this long
  int rounds = 5;
};

// Median over the rounds of the mean seconds per call of fn().
template <class Fn>
double MedianSecondsPerCall(Fn&& fn, const BenchOptions& options = {}) {
  using Clock = std::chrono::steady_clock;
  const auto runFor = [&](double seconds) {
    const auto start = Clock::now();
    long calls = 0;
    double elapsed = 0;
    do {
      fn();
      ++calls;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    return elapsed / static_cast<double>(calls);
  };
  runFor(options.warmUpSeconds);
  std::vector<double> perCall;
  for (int i = 0; i < options.rounds; ++i) perCall.push_back(runFor(options.roundSeconds));
  std::nth_element(perCall.begin(), perCall.begin() + perCall.size() / 2, perCall.end());
  return perCall[perCall.size() / 2];
}

inline double MegapixelsPerSecond(int width, int height, double secondsPerCall) {
  return static_cast<double>(width) * height / secondsPerCall / 1e6;
}

}  // namespace vexa_bench
