// A small timing harness shared by the benchmark programs: warm-up, then
// several rounds of a fixed minimum length, reporting the median time per call.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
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

// Processor seconds of this thread per call of fn(), over calls repeated for
// at least `seconds` of wall time: unlike the wall time, what a frame costs a
// core however busy the machine is.
template <class Fn>
double CpuSecondsPerCall(Fn&& fn, double seconds = 0.5) {
  const auto cpuNow = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double cpuStart = cpuNow();
  long calls = 0;
  const auto start = std::chrono::steady_clock::now();
  do {
    fn();
    ++calls;
  } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);
  return (cpuNow() - cpuStart) / static_cast<double>(calls);
}

// The processor's model name with its family and model numbers (a virtual
// machine's name may carry no model number), so figures from different
// machines are told apart.
inline std::string CpuModel() {
  std::ifstream info("/proc/cpuinfo");
  std::string name = "unknown processor", family, model;
  // The first processor's "key<tabs>: value" lines end at an empty line.
  for (std::string line; std::getline(info, line) && !line.empty();) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, line.find_last_not_of(" \t", colon - 1) + 1);
    const size_t start = line.find_first_not_of(' ', colon + 1);
    const std::string value = start == std::string::npos ? std::string() : line.substr(start);
    if (key == "model name") name = value;
    if (key == "cpu family") family = value;
    if (key == "model") model = value;
  }
  if (family.empty() || model.empty()) return name;
  return name + " (family " + family + ", model " + model + ")";
}

inline double MegapixelsPerSecond(int width, int height, double secondsPerCall) {
  return static_cast<double>(width) * height / secondsPerCall / 1e6;
}

}  // namespace vexa_bench
