/*
 * Computes 10·log10(255² / mean squared error) over every byte. A mean squared error of 1 gives
 * about 48.13 dB, zero returns the 99 cap, and empty input returns 0.
 */
#include "psnr.h"

#include <cmath>

namespace vexa {

double PicturePsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  const double mse = sum / static_cast<double>(a.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace vexa
