// Parts of a test run at another kernel level than the suite's.
#pragma once

#include <cstdlib>
#include <string>

#include "rastrum.h"

namespace rastrum_test {

// Runs f with the kernels of one level selected, then restores the level the
// suite runs at.
template <class F>
void AtLevel(const char* level, F f) {
  const char* previous = std::getenv("RASTRUM_SIMD");
  const std::string saved = previous ? previous : "";
  setenv("RASTRUM_SIMD", level, 1);
  ImgLibInitStatic();
  f();
  if (previous) {
    setenv("RASTRUM_SIMD", saved.c_str(), 1);
  } else {
    unsetenv("RASTRUM_SIMD");
  }
  ImgLibInitStatic();
}

}  // namespace rastrum_test
