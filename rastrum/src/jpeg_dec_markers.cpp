// Marker parser: frame, scan, quantisation, Huffman and restart segments of a
// baseline stream, every read bounded by the data's end.
#include <algorithm>
#include <cstring>

#include "jpeg_dec_markers.h"
#include "rastrum.h"

namespace rastrum {
namespace {

// Status codes every parser below returns; ParseJpegHeaders passes them back unchanged.
constexpr int32_t kOk = RASTRUM_CODEC_OK;
constexpr int32_t kUnsupported = RASTRUM_CODEC_UNSUPPORTED;
constexpr int32_t kMissingTable = RASTRUM_CODEC_MISSING_TABLE;
constexpr int32_t kMalformed = RASTRUM_CODEC_MALFORMED;

// Forward reader over [data, end). Each Read fails and leaves the cursor in place when fewer bytes
// remain than it needs, so a truncated segment shows up as a false return. Skip does no check, so
// its caller must compare against Left() first.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, const uint8_t* end) : cursor_(data), end_(end) {}
  bool Read8(uint8_t& value) {
    if (cursor_ == end_) return false;
    value = *cursor_++;
    return true;
  }
  bool Read16(uint16_t& value) {
    if (end_ - cursor_ < 2) return false;
    // Fields are big-endian: bytes 0x01 0x2C give 300.
    value = static_cast<uint16_t>(cursor_[0] << 8 | cursor_[1]);
    cursor_ += 2;
    return true;
  }
  bool ReadBytes(uint8_t* dst, int32_t count) {
    if (end_ - cursor_ < count) return false;
    std::memcpy(dst, cursor_, static_cast<size_t>(count));
    cursor_ += count;
    return true;
  }
  int64_t Left() const { return end_ - cursor_; }
  const uint8_t* cursor() const { return cursor_; }
  void Skip(int32_t count) { cursor_ += count; }

 private:
  const uint8_t* cursor_;
  const uint8_t* end_;
};

// Sampling format code for the factors of a frame's components, or 0.
int32_t FormatCode(const JpegDecContext& c) {
  const auto is = [&](int i, int h, int v) { return c.hFactor[i] == h && c.vFactor[i] == v; };
  // Both chroma components must be 1×1, and the code then names luma's factors. For example, 2×2
  // gives 2, 2×1 gives 3, 1×2 gives 4 and 1×1 gives 5. A lone component must be 1×1 and gives 1.
  if (c.frameComponentCount == 1) return is(0, 1, 1) ? 1 : 0;
  if (!is(1, 1, 1) || !is(2, 1, 1)) return 0;
  if (is(0, 2, 2)) return 2;
  if (is(0, 2, 1)) return 3;
  if (is(0, 1, 2)) return 4;
  if (is(0, 1, 1)) return 5;
  return 0;
}

int32_t ParseFrame(JpegDecContext& c, ByteReader& in) {
  uint16_t length;
  if (!in.Read16(length)) return kMalformed;
  // 8 is the fixed part: the length word, precision, two dimensions and the component count.
  if (length < 8) return kMalformed;
  uint8_t precision;
  if (!in.Read8(precision)) return kMalformed;
  if (precision != 8) return kUnsupported;
  uint16_t lines, samplesPerLine;
  if (!in.Read16(lines) || !in.Read16(samplesPerLine)) return kMalformed;
  if (lines == 0 || samplesPerLine == 0) return kUnsupported;
  if (!in.Read8(c.frameComponentCount)) return kMalformed;
  if (c.frameComponentCount != 1 && c.frameComponentCount != 3) return kUnsupported;
  // Each component takes three bytes, so three components need a length of at least 17. Declared
  // bytes beyond them are not skipped; the marker search scans over them.
  if (length - 8 < 3 * c.frameComponentCount) return kMalformed;
  int32_t maxH = 0, maxV = 0;
  for (int i = 0; i < c.frameComponentCount; ++i) {
    uint8_t factors;
    if (!in.Read8(c.componentId[i]) || !in.Read8(factors) || !in.Read8(c.quantSelector[i])) return kMalformed;
    // The high nibble is horizontal and the low nibble vertical: 0x21 gives h 2, v 1.
    c.hFactor[i] = factors >> 4;
    c.vFactor[i] = factors & 15;
    maxH = std::max<int32_t>(maxH, c.hFactor[i]);
    maxV = std::max<int32_t>(maxV, c.vFactor[i]);
  }
  // Checked here so that mcuWidth and mcuHeight below are never zero when used as divisors.
  if (maxH == 0 || maxV == 0) return kUnsupported;
  c.format = FormatCode(c);
  if (c.format == 0) return kUnsupported;

  c.width = samplesPerLine;
  c.height = lines;
  // Rounded up to a multiple of 16: width 100 gives 112.
  c.paddedWidth = (c.width + 15) & ~15;
  c.paddedHeight = (c.height + 15) & ~15;
  const int32_t mcuWidth = 8 * maxH, mcuHeight = 8 * maxV;
  // Ceiling division: width 100 with 2×2 luma (16-pixel MCU) gives 115 / 16 = 7 columns.
  c.mcuColumns = (c.width + mcuWidth - 1) / mcuWidth;
  c.mcuRows = (c.height + mcuHeight - 1) / mcuHeight;
  // FormatCode has fixed chroma at 1×1, so the maxima are luma's own factors, e.g. 4 blocks for
  // 2×2.
  c.yBlocksPerMcu = maxH * maxV;
  c.chromaPresent = c.format != 1;
  c.frameSeen = 1;
  return kOk;
}

// Tables shorter than one entry are ignored; bytes left after the last whole
// table are scanned over like any other bytes.
int32_t ParseQuantTables(JpegDecContext& c, ByteReader& in) {
  uint16_t length;
  if (!in.Read16(length)) return kMalformed;
  // Each table is an id byte plus 64 eight-bit values. For example, length 132 leaves payload 130,
  // which is two tables.
  for (int32_t payload = length - 2; payload >= 65; payload -= 65) {
    // At most three tables are kept; a fourth, even with a repeated id, is malformed.
    if (c.quantCount == 3) return kMalformed;
    uint8_t precisionAndId;
    if (!in.Read8(precisionAndId)) return kMalformed;
    // The high nibble is precision; only 8-bit tables (0) are read.
    if (precisionAndId >> 4 != 0) return kUnsupported;
    if (!in.ReadBytes(c.quantValues[c.quantCount], 64)) return kMalformed;
    c.quantId[c.quantCount] = precisionAndId & 15;
    ++c.quantCount;
  }
  return kOk;
}

int32_t ParseHuffmanTables(JpegDecContext& c, ByteReader& in) {
  uint16_t length;
  if (!in.Read16(length)) return kMalformed;
  int32_t payload = length - 2;
  // A table is a class/id byte, 16 code-length counts, then as many symbols as the counts add up
  // to; 17 is its size with no symbols.
  while (payload >= 17) {
    if (c.huffCount == 6) return kMalformed;
    const int32_t n = c.huffCount;
    uint8_t classAndId;
    if (!in.Read8(classAndId) || !in.ReadBytes(c.huffBits[n], 16)) return kMalformed;
    int32_t symbols = 0;
    for (uint8_t count : c.huffBits[n]) symbols += count;
    // The symbol count is bounded both by 256 and by what the segment still declares, so a table
    // cannot read into the next segment.
    if (symbols > 256 || payload - 17 < symbols) return kMalformed;
    if (!in.ReadBytes(c.huffValues[n], symbols)) return kMalformed;
    // BindTables matches slots on these two fields: class 0 for DC, 1 for AC.
    c.huffClass[n] = (classAndId >> 4) & 1;
    c.huffId[n] = classAndId & 1;
    ++c.huffCount;
    payload -= 17 + symbols;
  }
  return kOk;
}

int32_t ParseRestartInterval(JpegDecContext& c, ByteReader& in) {
  uint16_t length;
  if (!in.Read16(length) || !in.Read16(c.restartInterval)) return kMalformed;
  // restartSeen records that a DRI segment appeared; the interval counts MCUs between restarts.
  c.restartSeen = 1;
  return kOk;
}

int32_t SkipSegment(ByteReader& in) {
  uint16_t length;
  if (!in.Read16(length)) return kMalformed;
  // The length counts its own two bytes, so below 2 is malformed, and the rest must lie within the
  // data before the unchecked Skip.
  if (length < 2 || length - 2 > in.Left()) return kMalformed;
  in.Skip(length - 2);
  return kOk;
}

// Binds each frame component's quantisation table (first match) and, through
// its scan component (first match), its DC and AC tables (last match).
int32_t BindTables(JpegDecContext& c) {
  for (int i = 0; i < c.frameComponentCount; ++i) {
    c.componentQuant[i] = nullptr;
    // Walking down from the last table and overwriting on each match leaves the lowest-index
    // match.
    for (int q = c.quantCount - 1; q >= 0; --q)
      if (c.quantId[q] == c.quantSelector[i]) c.componentQuant[i] = c.quantValues[q];
    c.dcSlot[i] = c.acSlot[i] = -1;
    int scan = 0;
    while (scan < c.scanComponentCount && c.scanSelector[scan] != c.componentId[i]) ++scan;
    if (scan < c.scanComponentCount) {
      for (int8_t h = 0; h < c.huffCount; ++h) {
        if (c.huffClass[h] == 0 && c.huffId[h] == c.dcSelector[scan]) c.dcSlot[i] = h;
        if (c.huffClass[h] == 1 && c.huffId[h] == c.acSelector[scan]) c.acSlot[i] = h;
      }
    }
    // Fails at the first component lacking any of its three tables.
    if (c.componentQuant[i] == nullptr || c.dcSlot[i] < 0 || c.acSlot[i] < 0) return kMissingTable;
  }
  return kOk;
}

int32_t ParseScan(JpegDecContext& c, ByteReader& in) {
  // Kept so the entropy data's start can be set from the declared length rather than from the
  // bytes read.
  const uint8_t* segment = in.cursor();
  uint16_t length;
  if (!in.Read16(length)) return kMalformed;
  if (length < 3) return kMalformed;
  if (!in.Read8(c.scanComponentCount)) return kMalformed;
  if (c.scanComponentCount < 1 || c.scanComponentCount > 3) return kMalformed;
  // The count byte, two bytes per component and three trailing bytes: three components need a
  // length of at least 12.
  if (length - 2 < 2 * c.scanComponentCount + 4) return kMalformed;
  for (int i = 0; i < c.scanComponentCount; ++i) {
    uint8_t selectors;
    if (!in.Read8(c.scanSelector[i]) || !in.Read8(selectors)) return kMalformed;
    c.dcSelector[i] = selectors >> 4;
    c.acSelector[i] = selectors & 15;
  }
  // Spectral selection and successive approximation: a sequential scan has no
  // use for them.
  uint8_t spectralAndApproximation[3];
  if (!in.ReadBytes(spectralAndApproximation, 3)) return kMalformed;
  // Tables are checked only here, so SOF0, DQT and DHT may come in any order before SOS.
  if (!c.frameSeen || c.quantCount == 0 || c.huffCount == 0) return kMissingTable;
  if (int32_t status = BindTables(c)) return status;
  // Entropy-coded data start where the segment's length says, even when it
  // declares more than the fields read.
  if (length > in.Left() + (in.cursor() - segment)) return kMalformed;
  c.cursor = segment + length;
  return kOk;
}

bool IsUnsupportedMarker(uint8_t code) {
  switch (code) {
    case 0x01:  // TEM
    case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:  // other frame types
    case 0xCC:  // DAC
    case 0xDC:  // DNL
    case 0xDE:  // DHP
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t ParseJpegHeaders(JpegDecContext& c, const uint8_t* data, int32_t length) {
  // Counts are reset before the null check, so even a failed call leaves them zero.
  c.frameSeen = c.quantCount = c.huffCount = c.restartSeen = 0;
  c.inputStart = c.cursor = data;
  c.inputLength = length;
  if (data == nullptr || length <= 0) return kMalformed;
  ByteReader in(data, data + length);
  for (;;) {
    uint8_t byte, code;
    // Bytes before the next 0xFF are passed over whatever they are.
    do {
      if (!in.Read8(byte)) return kMalformed;
    } while (byte != 0xFF);
    // Any number of 0xFF fill bytes may precede a marker code.
    do {
      if (!in.Read8(code)) return kMalformed;
    } while (code == 0xFF);

    int32_t status = kOk;
    if (code == 0xC0) {
      status = ParseFrame(c, in);
    } else if (code == 0xC4) {
      status = ParseHuffmanTables(c, in);
    } else if (code == 0xDB) {
      status = ParseQuantTables(c, in);
    } else if (code == 0xDD) {
      status = ParseRestartInterval(c, in);
    } else if (code == 0xDA) {
      // SOS ends parsing: its status, success included, is the call's result.
      return ParseScan(c, in);
    } else if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE) {
      status = SkipSegment(in);
    } else if (code == 0xD9) {
      // EOI before any scan means there is no image data.
      return kMalformed;
    } else if (IsUnsupportedMarker(code)) {
      return kUnsupported;
    }
    if (status != kOk) return status;
  }
}

}  // namespace rastrum
