// The shared images the benchmarks run on, as RGB888 frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa_bench {

struct BenchImage {
  std::string name;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // RGB888, rows of width * 3 bytes
};

// One of ../shared/data/*.png by file name; exits when it cannot be read.
BenchImage LoadSharedImage(const std::string& fileName);

// The image area-averaged to width x height.
BenchImage ScaledTo(const BenchImage& image, int width, int height);

// The same pixels as 4-byte pixels, fourth byte 0xFF.
std::vector<uint8_t> ToFourBytes(const BenchImage& image);

}  // namespace vexa_bench
