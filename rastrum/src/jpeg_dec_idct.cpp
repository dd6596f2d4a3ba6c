// Reference inverse DCT kernels and the tables they share.
#include "jpeg_dec_idct.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "jpeg_dec_aan.h"
#include "jpeg_dec_idct_sample.h"
#include "jpeg_dec_zigzag.h"

namespace rastrum {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The AAN transform leaves frequency u scaled by sqrt(2)·cos(uπ/16) (1 for DC);
// the dequantisation table carries that factor and the transform's 1/8.
double AanFactor(int u) { return u == 0 ? 1.0 : std::sqrt(2.0) * std::cos(u * kPi / 16); }

// Weights of the reduced transforms: sample i of an n-point output is the mean
// of the 8/n full-size samples it covers, so weight[i][u] is the mean of the
// basis function over them, undoing the AAN factor the table put on u.
template <int N>
struct ReducedBasis {
  float weight[N][8];
  ReducedBasis() {
    constexpr int group = 8 / N;
    for (int i = 0; i < N; ++i)
      for (int u = 0; u < 8; ++u) {
        double mean = 0;
        for (int x = group * i; x < group * (i + 1); ++x) mean += std::cos((2 * x + 1) * u * kPi / 16);
        mean /= group;
        const double norm = (u == 0 ? 1 / std::sqrt(2.0) : 1.0) / 2;
        weight[i][u] = static_cast<float>(norm * std::sqrt(8.0) / AanFactor(u) * mean);
      }
  }
};

// Pass one along rows (over horizontal frequencies), pass two down columns.
void Idct8x8(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  float work[64];  // [x][v]
  for (int v = 0; v < 8; ++v) {
    float h[8];
    for (int u = 0; u < 8; ++u) h[u] = coefficients[u * 8 + v] * dequant[u * 8 + v];
    InverseAan8(h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7]);
    for (int x = 0; x < 8; ++x) work[x * 8 + v] = h[x];
  }
  for (int x = 0; x < 8; ++x) {
    float* c = work + x * 8;
    InverseAan8(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    for (int y = 0; y < 8; ++y) dst[y * step + x] = ToSample(c[y]);
  }
  std::fill_n(coefficients, 64, int16_t{0});
}

template <int N>
void ReducedIdct(int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  static const ReducedBasis<N> basis;
  float rows[8][N];  // [v][x]
  for (int v = 0; v < 8; ++v) {
    float h[8];
    for (int u = 0; u < 8; ++u) h[u] = coefficients[u * 8 + v] * dequant[u * 8 + v];
    for (int x = 0; x < N; ++x) {
      float sum = 0;
      for (int u = 0; u < 8; ++u) sum += basis.weight[x][u] * h[u];
      rows[v][x] = sum;
    }
  }
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      float sum = 0;
      for (int v = 0; v < 8; ++v) sum += basis.weight[y][v] * rows[v][x];
      dst[y * step + x] = ToSample(sum);
    }
  std::fill_n(coefficients, 64, int16_t{0});
}

}  // namespace

void UpgradeDecGeneric(DecKernels& table) {
  table.idct8x8 = Idct8x8;
  table.idct8x8Low = Idct8x8;
  table.idct4x4 = ReducedIdct<4>;
  table.idct2x2 = ReducedIdct<2>;
}

const DecKernels& DecAt(SimdLevel level) {
  static const auto tables =
      BuildLevelTables<DecKernels>({UpgradeDecGeneric, UpgradeDecSse2, nullptr, UpgradeDecAvx2, UpgradeDecAvx512});
  return tables[static_cast<int>(level)];
}

const DecKernels& Dec() { return DecAt(SelectedLevel()); }

void BuildDequantTable(const uint8_t* zigzagValues, float* dequant) {
  // Once: every decode builds a table per component.
  static const auto factor = [] {
    std::array<double, 8> f{};
    for (int u = 0; u < 8; ++u) f[u] = AanFactor(u);
    return f;
  }();
  for (int k = 0; k < 64; ++k) {
    const int at = kZigzagToBlock[k];
    dequant[at] = static_cast<float>(zigzagValues[k] * factor[at / 8] * factor[at % 8] / 8);
  }
}

uint8_t DcSample(int16_t dc, const float* dequant) { return ToSample(dc * dequant[0]); }

}  // namespace rastrum
