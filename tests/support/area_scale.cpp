/*
 * Shrinks a packed picture of three bytes per pixel with a box filter. Each destination pixel
 * covers an sx by sy rectangle of the source, and every source pixel it overlaps adds its bytes
 * weighted by the overlap area.
 */
#include "area_scale.h"

#include <algorithm>
#include <cmath>

namespace vexa {

std::vector<uint8_t> AreaScaleBgr(const std::vector<uint8_t>& bgr, int32_t w, int32_t h, int32_t tw, int32_t th) {
  std::vector<uint8_t> out(static_cast<size_t>(tw) * th * 3);
  // For w 37 and tw 10, sx is 3.7, so destination column 1 spans 3.7 to 7.4: column 3 weighs 0.3,
  // columns 4 to 6 weigh 1, and column 7 weighs 0.4.
  const double sx = static_cast<double>(w) / tw;
  const double sy = static_cast<double>(h) / th;
  for (int32_t y = 0; y < th; ++y) {
    const double y0 = y * sy;
    const double y1 = y0 + sy;
    for (int32_t x = 0; x < tw; ++x) {
      const double x0 = x * sx;
      const double x1 = x0 + sx;
      double sum[3] = {0, 0, 0};
      double total = 0;
      for (auto iy = static_cast<int32_t>(y0); iy < h && iy < y1; ++iy) {
        const double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
        for (auto ix = static_cast<int32_t>(x0); ix < w && ix < x1; ++ix) {
          const double weight = wy * (std::min<double>(ix + 1, x1) - std::max<double>(ix, x0));
          const uint8_t* p = bgr.data() + (static_cast<size_t>(iy) * w + ix) * 3;
          for (int c = 0; c < 3; ++c) sum[c] += weight * p[c];
          total += weight;
        }
      }
      uint8_t* o = out.data() + (static_cast<size_t>(y) * tw + x) * 3;
      for (int c = 0; c < 3; ++c) o[c] = static_cast<uint8_t>(std::lround(sum[c] / total));
    }
  }
  return out;
}

}  // namespace vexa
