// Quantisation tables scaled by quality, and the stream header built from them.
#include <algorithm>
#include <cstring>

#include "jpeg_enc_context.h"
#include "jpeg_enc_tables.h"
#include "jpeg_zigzag.h"

namespace rastrum {
namespace {

// A rounded percentage: entry 16 at scale 50 gives (800 + 50) / 100 = 8. The clamp keeps each
// entry a nonzero byte for the 8-bit DQT.
uint8_t ScaledQuant(int entry, int scale) {
  return static_cast<uint8_t>(std::clamp((entry * scale + 50) / 100, 1, 255));
}

// Appends to the caller's buffer with no write checked; the buffer must hold everything written.
class HeaderWriter {
 public:
  explicit HeaderWriter(uint8_t* out) : out_(out) {}
  void Byte(int value) { out_[length_++] = static_cast<uint8_t>(value); }
  void Word(int value) {
    Byte(value >> 8);
    Byte(value);
  }
  void Bytes(const uint8_t* bytes, int count) {
    std::memcpy(out_ + length_, bytes, count);
    length_ += count;
  }
  void Marker(int code, int segmentLength) {
    Byte(0xFF);
    Byte(code);
    Word(segmentLength);
  }
  void Huffman(int classAndId, const HuffmanTableDef& table) {
    // The segment length counts the length word, the class/id byte, 16 counts and the values.
    Marker(0xC4, 2 + 1 + 16 + table.valueCount);
    Byte(classAndId);
    Bytes(table.bits, 16);
    Bytes(table.values, table.valueCount);
  }
  int length() const { return length_; }

 private:
  uint8_t* out_;
  int length_ = 0;
};

}  // namespace

void BuildQuantTables(JpegEncContext& context, int quality) {
  // Quality 50 gives scale 100 (entries as given), 75 gives 50 and 25 gives 200.
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int k = 0; k < 64; ++k) {
    // Tables are stored in zig-zag order for DQT, while the divisors are indexed by natural
    // position n.
    const int n = kZigzagToNatural[k];
    context.lumaTable[k] = ScaledQuant(kLumaQuantK1[n], scale);
    context.chromaTable[k] = ScaledQuant(kChromaQuantK2[n], scale);
    SetQuantDivisor(context.lumaDivisors, n, context.lumaTable[k]);
    SetQuantDivisor(context.chromaDivisors, n, context.chromaTable[k]);
  }
}

int WriteJpegEncHeader(JpegEncContext& context) {
  HeaderWriter h(context.header);
  h.Byte(0xFF);
  h.Byte(0xD8);

  static constexpr uint8_t kJfif[] = {'J', 'F', 'I', 'F', 0, 1, 1, 2, 0, 70, 0, 70, 0, 0};
  // 16 is the length word plus the 14 JFIF bytes.
  h.Marker(0xE0, 16);
  h.Bytes(kJfif, sizeof(kJfif));

  // 67 is the length word, the precision/id byte and 64 values.
  h.Marker(0xDB, 67);
  h.Byte(0x00);
  h.Bytes(context.lumaTable, 64);
  h.Marker(0xDB, 67);
  h.Byte(0x01);
  h.Bytes(context.chromaTable, 64);

  // 17 is the length word, precision, two dimensions, count and three 3-byte components.
  h.Marker(0xC0, 17);
  h.Byte(8);
  h.Word(context.height & 0xFFFF);
  h.Word(context.width & 0xFFFF);
  // Three components: id 1 at 2×2 with table 0, and ids 2 and 3 at 1×1 with table 1.
  static constexpr uint8_t kComponents[] = {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  h.Bytes(kComponents, sizeof(kComponents));

  h.Huffman(0x00, kDcLumaK3);
  h.Huffman(0x10, kAcLumaK5);
  h.Huffman(0x01, kDcChromaK4);
  h.Huffman(0x11, kAcChromaK6);

  // Component 1 uses DC/AC tables 0, and components 2 and 3 use 1. Spectral range is 0–63 and
  // approximation 0; 12 is the length word, count, three pairs and three bytes.
  static constexpr uint8_t kScan[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  h.Marker(0xDA, 12);
  h.Bytes(kScan, sizeof(kScan));
  return h.length();
}

}  // namespace rastrum
