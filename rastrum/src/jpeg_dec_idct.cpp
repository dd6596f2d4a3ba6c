// Reference inverse DCT kernels and the tables they share.
#include "jpeg_dec_idct.h"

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

void Idct8x8(const int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  float work[64];
  for (int column = 0; column < 8; ++column) {
    float v[8];
    for (int row = 0; row < 8; ++row) v[row] = coefficients[row * 8 + column] * dequant[row * 8 + column];
    InverseAan8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    for (int row = 0; row < 8; ++row) work[row * 8 + column] = v[row];
  }
  for (int row = 0; row < 8; ++row) {
    float* v = work + row * 8;
    InverseAan8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    for (int x = 0; x < 8; ++x) dst[row * step + x] = ToSample(v[x]);
  }
}

template <int N>
void ReducedIdct(const int16_t* coefficients, const float* dequant, uint8_t* dst, int32_t step) {
  static const ReducedBasis<N> basis;
  float rows[8][N];
  for (int v = 0; v < 8; ++v) {
    float x[8];
    for (int u = 0; u < 8; ++u) x[u] = coefficients[v * 8 + u] * dequant[v * 8 + u];
    for (int i = 0; i < N; ++i) {
      float sum = 0;
      for (int u = 0; u < 8; ++u) sum += basis.weight[i][u] * x[u];
      rows[v][i] = sum;
    }
  }
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      float sum = 0;
      for (int v = 0; v < 8; ++v) sum += basis.weight[j][v] * rows[v][i];
      dst[j * step + i] = ToSample(sum);
    }
}

}  // namespace

void UpgradeDecGeneric(DecKernels& table) {
  table.idct8x8 = Idct8x8;
  table.idct4x4 = ReducedIdct<4>;
  table.idct2x2 = ReducedIdct<2>;
}

const DecKernels& DecAt(SimdLevel level) {
  static const auto tables =
      BuildLevelTables<DecKernels>({UpgradeDecGeneric, UpgradeDecSse2, nullptr, UpgradeDecAvx2, nullptr});
  return tables[static_cast<int>(level)];
}

const DecKernels& Dec() { return DecAt(SelectedLevel()); }

void BuildDequantTable(const uint8_t* zigzagValues, float* dequant) {
  for (int k = 0; k < 64; ++k) {
    const int natural = kZigzagToNatural[k];
    dequant[natural] =
        static_cast<float>(zigzagValues[k] * AanFactor(natural / 8) * AanFactor(natural % 8) / 8);
  }
}

uint8_t DcSample(int16_t dc, const float* dequant) { return ToSample(dc * dequant[0]); }

}  // namespace rastrum
