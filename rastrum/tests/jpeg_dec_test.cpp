// The decoder's contract: status of every malformed or unsupported stream,
// tolerated stream variations, plane layout at every scale, reuse of the
// context, and truncated or corrupted entropy data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "jpeg_streams.h"
#include "rastrum.h"

namespace rastrum_test {
namespace {

Bytes MakeStream(int width, int height, EncodeOptions options = {}, const char* name = "photo-1920x1080.png") {
  static const Image photo = LoadSharedImage("photo-1920x1080.png");
  static const Image desktop = LoadSharedImage("desktop-1920x1080.png");
  const Image& source = std::string(name) == "photo-1920x1080.png" ? photo : desktop;
  return EncodeWithLibjpeg(Crop(source, 300, 200, width, height), options);
}

size_t IndexOf(const std::vector<Segment>& segments, uint8_t code) {
  for (size_t i = 0; i < segments.size(); ++i)
    if (segments[i].code == code) return i;
  ADD_FAILURE() << "no marker " << std::hex << int(code);
  return 0;
}

Segment MakeSegment(uint8_t code, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes bytes = {0xFF, code, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return {code, bytes};
}

// The case's name with every character gtest does not allow made an underscore.
template <class T>
std::string CaseName(const testing::TestParamInfo<T>& param) {
  std::string name = param.param.name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

using Edit = std::function<void(std::vector<Segment>&)>;

// Applies an edit to the segments of a 64×48 4:2:0 stream.
Bytes Edited(const Edit& edit) {
  auto segments = SplitSegments(MakeStream(64, 48));
  edit(segments);
  return JoinSegments(segments);
}

struct StatusCase {
  const char* name;
  std::function<Bytes()> make;
  int32_t infoStatus, decodeStatus;
};

void InsertBefore(std::vector<Segment>& s, uint8_t code, const Segment& segment) {
  s.insert(s.begin() + static_cast<long>(IndexOf(s, code)), segment);
}

// Entropy-coded bits, most significant first, each 0xFF byte followed by 0x00;
// the last byte padded with 1-bits.
class EntropyWriter {
 public:
  void Put(uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>(byte_ << 1 | (value >> i & 1));
      if (++count_ < 8) continue;
      bytes_.push_back(byte_);
      if (byte_ == 0xFF) bytes_.push_back(0);
      byte_ = 0;
      count_ = 0;
    }
  }
  Bytes Finish() {
    while (count_ != 0) Put(1, 1);
    return bytes_;
  }

 private:
  Bytes bytes_;
  uint8_t byte_ = 0;
  int count_ = 0;
};

// A DHT segment of one table: counts[i] codes of length i + 1, then the symbols.
Segment HuffmanSegment(uint8_t classAndId, std::vector<uint8_t> counts, const Bytes& symbols) {
  counts.resize(16);
  Bytes payload{classAndId};
  payload.insert(payload.end(), counts.begin(), counts.end());
  payload.insert(payload.end(), symbols.begin(), symbols.end());
  return MakeSegment(0xC4, payload);
}

// A 96×8 greyscale stream at quality 100 whose scan is coded with `tables` and
// holds `data`, then EOI.
Bytes GreyStreamWith(const std::vector<Segment>& tables, const Bytes& data) {
  auto segments = SplitSegments(MakeStream(96, 8, {Sampling::kGray, 100, 0, false, false}));
  for (const Segment& table : tables) InsertBefore(segments, 0xDA, table);
  Segment& scan = segments.back();
  scan.bytes.resize(10);  // the scan header of one component
  scan.bytes.insert(scan.bytes.end(), data.begin(), data.end());
  scan.bytes.insert(scan.bytes.end(), {0xFF, 0xD9});
  return JoinSegments(segments);
}

// DC tables whose codes of categories 0..11 are longer than the decoder's
// lookahead: firstCode + category, `length` bits each.
struct LongCodeTable {
  const char* name;
  Segment segment;
  uint32_t firstCode;
  int length;
};

std::vector<LongCodeTable> LongCodeTables() {
  Bytes categories(12);
  for (int i = 0; i < 12; ++i) categories[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> spread(12);
  spread[11] = 12;
  Bytes underLastPrefixes = {12, 13, 14, 15, 12, 13, 14, 15, 12};
  underLastPrefixes.insert(underLastPrefixes.end(), categories.begin(), categories.end());
  return {{"spread over the code space", HuffmanSegment(0x00, spread, categories), 0, 12},
          {"under the last lookahead prefixes",
           HuffmanSegment(0x00, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 12}, underLastPrefixes), 0x1FF0, 13}};
}

// A stream whose first block starts with the long code after the table's
// last: one the table does not hold.
Bytes StreamWithUnheldLongCode(const LongCodeTable& table) {
  EntropyWriter data;
  data.Put(table.firstCode + 12, table.length);
  data.Put(0, 1);
  return GreyStreamWith({table.segment, HuffmanSegment(0x10, {1}, {0x00})}, data.Finish());
}

const StatusCase kStatusCases[] = {
    {"progressive", [] { return MakeStream(64, 48, {Sampling::k420, 75, 0, false, true}); }, -2, -2},
    {"arithmetic coding frame (SOF9)",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[1] = 0xC9; }); }, -2, -2},
    {"arithmetic conditioning (DAC)",
     [] { return Edited([](auto& s) { InsertBefore(s, 0xC0, MakeSegment(0xCC, {0x00, 0x10})); }); }, -2, -2},
    {"12-bit precision", [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[4] = 12; }); }, -2, -2},
    {"zero number of lines",
     [] {
       return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[5] = s[IndexOf(s, 0xC0)].bytes[6] = 0; });
     },
     -2, -2},
    {"two components",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[9] = 2; }); }, -2, -2},
    {"luma sampled 4x1", [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[11] = 0x41; }); }, -2, -2},
    {"chroma sampled 2x1", [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[14] = 0x21; }); }, -2, -2},
    {"DNL marker",
     [] { return Edited([](auto& s) { InsertBefore(s, 0xDA, MakeSegment(0xDC, {0x00, 0x30})); }); }, -2, -2},
    {"16-bit quantisation table",
     [] {
       return Edited([](auto& s) {
         Bytes payload(129, 1);
         payload[0] = 0x10;
         s[IndexOf(s, 0xDB)] = MakeSegment(0xDB, payload);
       });
     },
     -2, -2},
    {"SOS before DHT",
     [] {
       return Edited([](auto& s) {
         std::vector<Segment> tables;
         for (size_t i = IndexOf(s, 0xC4); s[i].code == 0xC4;) {
           tables.push_back(s[i]);
           s.erase(s.begin() + static_cast<long>(i));
         }
         s.insert(s.end(), tables.begin(), tables.end());
       });
     },
     -3, -3},
    {"quantisation table the frame does not have",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[12] = 3; }); }, -3, -3},
    {"scan without the luma component",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xDA)].bytes[5] = 9; }); }, -3, -3},
    {"fourth quantisation table",
     [] {
       return Edited([](auto& s) {
         Bytes payload(65, 1);
         for (uint8_t id : {2, 3}) {
           payload[0] = id;
           InsertBefore(s, 0xC0, MakeSegment(0xDB, payload));
         }
       });
     },
     -4, -4},
    {"seventh Huffman table",
     [] {
       return Edited([](auto& s) {
         const Segment copy = s[IndexOf(s, 0xC4)];
         for (int i = 0; i < 3; ++i) InsertBefore(s, 0xDA, copy);
       });
     },
     -4, -4},
    {"Huffman counts above 256",
     [] {
       return Edited([](auto& s) {
         Bytes payload(17 + 300, 0);
         payload[8] = payload[9] = 150;
         InsertBefore(s, 0xDA, MakeSegment(0xC4, payload));
       });
     },
     -4, -4},
    {"Huffman values past the segment",
     [] {
       return Edited([](auto& s) {
         Bytes payload(17 + 5, 0);
         payload[3] = 10;
         InsertBefore(s, 0xDA, MakeSegment(0xC4, payload));
       });
     },
     -4, -4},
    {"truncated inside a segment",
     [] {
       Bytes b = Edited([](auto&) {});
       auto s = SplitSegments(b);
       size_t cut = 0;
       for (size_t i = 0; i < IndexOf(s, 0xC4); ++i) cut += s[i].bytes.size();
       b.resize(cut + 10);
       return b;
     },
     -4, -4},
    {"EOI before SOS",
     [] {
       return Edited([](auto& s) {
         s.resize(IndexOf(s, 0xDA));
         s.push_back({0xD9, {0xFF, 0xD9}});
       });
     },
     -4, -4},
    {"frame header shorter than 8",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[3] = 7; }); }, -4, -4},
    {"frame header too short for its components",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xC0)].bytes[3] = 16; }); }, -4, -4},
    {"APP segment length 1",
     [] { return Edited([](auto& s) { s.insert(s.begin() + 1, Segment{0xE1, {0xFF, 0xE1, 0x00, 0x01}}); }); }, -4,
     -4},
    {"COM segment longer than the data",
     [] { return Edited([](auto& s) { s.resize(IndexOf(s, 0xC0)); s.push_back({0xFE, {0xFF, 0xFE, 0x40, 0x00, 1}}); }); },
     -4, -4},
    {"scan of four components", [] { return Edited([](auto& s) { s[IndexOf(s, 0xDA)].bytes[4] = 4; }); }, -4, -4},
    {"scan header shorter than its components",
     [] { return Edited([](auto& s) { s[IndexOf(s, 0xDA)].bytes[3] = 9; }); }, -4, -4},
    {"no marker at all", [] { return Bytes(100, 0x12); }, -4, -4},
    {"empty", [] { return Bytes{}; }, -4, -4},
    {"Huffman table with more codes than lengths allow",
     [] {
       return Edited([](auto& s) {
         Bytes payload(17 + 3, 0);
         payload[1] = 3;  // three codes of length 1
         InsertBefore(s, 0xDA, MakeSegment(0xC4, payload));
       });
     },
     0, -1},
    {"data end where a restart marker is due",
     [] {
       Bytes b = MakeStream(64, 48, {Sampling::k420, 75, 1, false, false});
       const size_t scan = b.size() - SplitSegments(b).back().bytes.size();
       size_t at = scan + 14;
       while (!(b[at] == 0xFF && b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)) ++at;
       b.resize(at);
       return b;
     },
     0, -1},
    {"entropy data cut in half",
     [] {
       Bytes b = Edited([](auto&) {});
       auto s = SplitSegments(b);
       b.resize(b.size() - s.back().bytes.size() / 2);
       return b;
     },
     0, -4},
    {"entropy data cut, then EOI",
     [] {
       Bytes b = Edited([](auto&) {});
       auto s = SplitSegments(b);
       b.resize(b.size() - s.back().bytes.size() / 2);
       b.insert(b.end(), {0xFF, 0xD9});
       return b;
     },
     0, -4},
    {"entropy data end inside a block whose zero padding decodes to a run",
     [] {
       // DC "0": difference 0; AC "0": run 15 then -1, "10": end of block. Eight
       // whole blocks of twelve, ending on a byte; zero padding then runs past
       // the block's 63 coefficients.
       EntropyWriter data;
       for (int block = 0; block < 8; ++block) data.Put(0b010, 3);
       return GreyStreamWith({HuffmanSegment(0x00, {1}, {0x00}), HuffmanSegment(0x10, {1, 1}, {0xF1, 0x00})},
                             data.Finish());
     },
     0, -4},
    // A run past the block's last coefficient is corrupt data, whether its code
    // fits the decoder's lookahead ("0" here) or not (16 bits in the next case).
    {"zero runs past the block's end",
     [] {
       EntropyWriter data;
       for (int block = 0; block < 12; ++block) {
         data.Put(0, 1);  // DC difference 0
         data.Put(0, 4);  // four runs of 16 zeros: past position 63
       }
       return GreyStreamWith({HuffmanSegment(0x00, {1}, {0x00}), HuffmanSegment(0x10, {1, 1}, {0xF0, 0x00})},
                             data.Finish());
     },
     0, -1},
    {"zero runs of a long code past the block's end",
     [] {
       // Every block alike, so that only the run's check can fail the stream.
       EntropyWriter data;
       for (int block = 0; block < 12; ++block) {
         data.Put(0, 1);
         for (int run = 0; run < 4; ++run) data.Put(0x8000, 16);
       }
       std::vector<uint8_t> counts(16);
       counts[0] = 1;   // "0": end of block
       counts[15] = 1;  // "1000000000000000": 16 zeros
       return GreyStreamWith({HuffmanSegment(0x00, {1}, {0x00}), HuffmanSegment(0x10, counts, {0x00, 0xF0})},
                             data.Finish());
     },
     0, -1},
    {"long DC code the table does not hold, codes spread",
     [] { return StreamWithUnheldLongCode(LongCodeTables()[0]); }, 0, -1},
    {"long DC code the table does not hold, codes under the last prefixes",
     [] { return StreamWithUnheldLongCode(LongCodeTables()[1]); }, 0, -1},
    {"zero runs that end on the block's last coefficient",
     [] {
       // Three runs of 16 zeros and a run of 14 put -1 at position 63: the
       // block is full without an end of block.
       EntropyWriter data;
       for (int block = 0; block < 12; ++block) {
         data.Put(0, 1);
         data.Put(0, 3);
         data.Put(0b110, 3);
         data.Put(0, 1);
       }
       return GreyStreamWith({HuffmanSegment(0x00, {1}, {0x00}), HuffmanSegment(0x10, {1, 1, 1}, {0xF0, 0x00, 0xE1})},
                             data.Finish());
     },
     0, 0},
};

class JpegDecStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(JpegDecStatus, BothCallsReturnTheStreamsStatus) {
  const Bytes jpeg = GetParam().make();
  Decoder decoder;
  JpegImageInfo info{};
  EXPECT_EQ(decoder.Info(jpeg, info), GetParam().infoStatus);
  for (int scale = 0; scale < 4; ++scale) {
    JpegDecodedImage image;
    EXPECT_EQ(decoder.Decode(jpeg, image, scale), GetParam().decodeStatus) << "scale " << scale;
  }
  // The failure leaves the context ready for the next stream.
  JpegDecodedImage image;
  EXPECT_EQ(decoder.Decode(MakeStream(40, 24), image), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, JpegDecStatus, testing::ValuesIn(kStatusCases),
                         CaseName<StatusCase>);

// Streams that differ from libjpeg-turbo's only in ways the format allows decode to the same samples.
struct VariantCase {
  const char* name;
  EncodeOptions options;
  std::function<Bytes(const Bytes&)> vary;
};

// Inserts 0xFF fill bytes before every marker, inside the entropy data too.
Bytes WithFillBytes(const Bytes& jpeg) {
  Bytes out;
  for (size_t i = 0; i < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && i + 1 < jpeg.size() && jpeg[i + 1] != 0x00) out.insert(out.end(), {0xFF, 0xFF, 0xFF});
    out.push_back(jpeg[i]);
  }
  return out;
}

Bytes WithRestartNumbersZero(const Bytes& jpeg) {
  Bytes out = jpeg;
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == 0xFF && out[i + 1] >= 0xD0 && out[i + 1] <= 0xD7) out[i + 1] = 0xD0;
  return out;
}

Bytes WithSegments(const Bytes& jpeg, const std::vector<Segment>& extra) {
  auto s = SplitSegments(jpeg);
  s.insert(s.begin() + 1, extra.begin(), extra.end());
  return JoinSegments(s);
}

const VariantCase kVariantCases[] = {
    {"fill bytes before markers", {Sampling::k420, 75, 2, false, false}, WithFillBytes},
    {"restart numbers not in sequence", {Sampling::k422, 75, 1, false, false}, WithRestartNumbersZero},
    {"APP1 and COM segments of any length",
     {Sampling::k444, 75, 0, false, false},
     [](const Bytes& j) {
       return WithSegments(j, {MakeSegment(0xE1, {}), MakeSegment(0xFE, {0xFF}), MakeSegment(0xE1, Bytes(3000, 0xFF)),
                               MakeSegment(0xFE, Bytes(65533, 0xD9))});
     }},
    {"restart interval 0", {Sampling::kGray, 75, 0, false, false},
     [](const Bytes& j) { return WithSegments(j, {MakeSegment(0xDD, {0, 0})}); }},
    {"no EOI", {Sampling::k440, 75, 3, false, false}, [](const Bytes& j) { return Bytes(j.begin(), j.end() - 2); }},
    {"bytes after the stream", {Sampling::k420, 75, 0, false, false},
     [](const Bytes& j) {
       Bytes b = j;
       b.insert(b.end(), 100, 0x77);
       return b;
     }},
};

class JpegDecVariant : public testing::TestWithParam<VariantCase> {};

TEST_P(JpegDecVariant, DecodesAsThePlainStream) {
  const Bytes plain = MakeStream(53, 37, GetParam().options);
  const Bytes varied = GetParam().vary(plain);
  Decoder decoder;
  for (int scale = 0; scale < 4; ++scale) {
    JpegDecodedImage image;
    ASSERT_EQ(decoder.Decode(plain, image, scale), 0);
    const auto expected = decoder.Samples(image);
    ASSERT_EQ(decoder.Decode(varied, image, scale), 0) << "scale " << scale;
    EXPECT_EQ(decoder.Samples(image), expected) << "scale " << scale;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, JpegDecVariant, testing::ValuesIn(kVariantCases),
                         CaseName<VariantCase>);

TEST(JpegDec, PlaneLayoutAtEveryScaleAndFormat) {
  struct Layout {
    Sampling sampling;
    int format;
    int chromaStepDivisor;    // chroma step = Y step / this
    int crOffsetQuarters;     // Cr - Cb in quarters of the Y plane's size
  };
  const Layout layouts[] = {{Sampling::k420, 2, 2, 1}, {Sampling::k422, 3, 2, 2}, {Sampling::k440, 4, 1, 2},
                            {Sampling::k444, 5, 1, 4}};
  Decoder decoder;
  for (const auto& layout : layouts) {
    const Bytes jpeg = MakeStream(640, 480, {layout.sampling, 50, 0, false, false});
    for (int scale = 0; scale < 4; ++scale) {
      SCOPED_TRACE(testing::Message() << "format " << layout.format << " scale " << scale);
      JpegDecodedImage image;
      ASSERT_EQ(decoder.Decode(jpeg, image, scale), 0);
      const int paddedWidth = scale == 0 ? 640 : ((640 >> scale) + 15) / 16 * 16 + 16;
      const int paddedHeight = scale == 0 ? 480 : ((480 >> scale) + 15) / 16 * 16 + 16;
      EXPECT_EQ(image.width, 640 >> scale);
      EXPECT_EQ(image.height, 480 >> scale);
      EXPECT_EQ(image.samplingFormat, layout.format);
      EXPECT_EQ(image.yStep, paddedWidth);
      EXPECT_EQ(image.cbStep, paddedWidth / layout.chromaStepDivisor);
      EXPECT_EQ(image.crStep, image.cbStep);
      const ptrdiff_t plane = ptrdiff_t{paddedWidth} * paddedHeight;
      EXPECT_EQ(image.cb - image.y, plane);
      EXPECT_EQ(image.cr - image.cb, plane * layout.crOffsetQuarters / 4);
    }
  }
  JpegDecodedImage grey;
  ASSERT_EQ(decoder.Decode(MakeStream(64, 48, {Sampling::kGray}), grey, 1), 0);
  EXPECT_EQ(grey.cb, nullptr);
  EXPECT_EQ(grey.cr, nullptr);
  EXPECT_EQ(grey.cbStep, 0);
  EXPECT_EQ(grey.crStep, 0);
  EXPECT_EQ(grey.yStep, 48);  // (64 >> 1 rounded to 16) + 16
}

TEST(JpegDec, HalfScaleOf640x480Has336ByteRows) {
  Decoder decoder;
  JpegDecodedImage image;
  ASSERT_EQ(decoder.Decode(MakeStream(640, 480), image, 1), 0);
  EXPECT_EQ(image.width, 320);
  EXPECT_EQ(image.height, 240);
  EXPECT_EQ(image.yStep, 336);
}

TEST(JpegDec, EighthScaleSamplesAreTheBlockMeans) {
  const Bytes jpeg = MakeStream(16, 16, {Sampling::k420, 90, 0, false, false}, "desktop-1920x1080.png");
  const Plane full = ReferencePlanes(jpeg, 0)[0];
  Decoder decoder;
  JpegDecodedImage image;
  ASSERT_EQ(decoder.Decode(jpeg, image, 3), 0);
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  for (int by = 0; by < 2; ++by)
    for (int bx = 0; bx < 2; ++bx) {
      int sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += full.samples[(by * 8 + y) * 16 + bx * 8 + x];
      EXPECT_NEAR(image.y[by * image.yStep + bx], sum / 64.0, 1.0) << bx << "," << by;
    }
}

TEST(JpegDec, OnlyTheLowTwoBitsOfTheScaleCount) {
  const Bytes jpeg = MakeStream(64, 48);
  Decoder decoder;
  JpegDecodedImage half, alsoHalf;
  ASSERT_EQ(decoder.Decode(jpeg, half, 1), 0);
  const auto expected = decoder.Samples(half);
  ASSERT_EQ(decoder.Decode(jpeg, alsoHalf, 5), 0);
  EXPECT_EQ(alsoHalf.width, 32);
  EXPECT_EQ(decoder.Samples(alsoHalf), expected);
}

TEST(JpegDec, OutputBlockIsKeptWhileLargeEnoughAndGrowsOtherwise) {
  const Bytes large = MakeStream(320, 240), small = MakeStream(64, 48, {Sampling::k444}),
              larger = MakeStream(800, 480, {Sampling::k444});
  Decoder reused, fresh;
  JpegDecodedImage image, reference;
  ASSERT_EQ(reused.Decode(large, image), 0);
  uint8_t* const block = image.y;
  ASSERT_EQ(reused.Decode(small, image), 0);
  EXPECT_EQ(image.y, block);
  ASSERT_EQ(fresh.Decode(small, reference), 0);
  EXPECT_EQ(reused.Samples(image), fresh.Samples(reference));
  ASSERT_EQ(reused.Decode(larger, image), 0);
  ASSERT_EQ(fresh.Decode(larger, reference), 0);
  EXPECT_EQ(reused.Samples(image), fresh.Samples(reference));
}

TEST(JpegDec, InfoFillsSizeAndFormatOnly) {
  Decoder decoder;
  JpegImageInfo info;
  info.reserved[0] = 11, info.reserved[1] = 22, info.reserved[2] = 33, info.reserved[3] = 44;
  ASSERT_EQ(decoder.Info(MakeStream(801, 481, {Sampling::k440}), info), 0);
  EXPECT_EQ(info.width, 801);
  EXPECT_EQ(info.height, 481);
  EXPECT_EQ(info.samplingFormat, 4);
  EXPECT_EQ(info.reserved[0] + info.reserved[1] + info.reserved[2] + info.reserved[3], 110);
}

TEST(JpegDec, NullHandlesAndArguments) {
  JpegDecRelease(nullptr);
  EXPECT_EQ(JpegDecInit(nullptr), -1);
  Decoder decoder;
  const Bytes jpeg = MakeStream(16, 16);
  const JpegBitstream stream{jpeg.data(), static_cast<int32_t>(jpeg.size())};
  JpegDecodedImage image{};
  JpegImageInfo info{};
  EXPECT_EQ(JpegDecDecode(nullptr, &stream, &image), -1);
  EXPECT_EQ(JpegDecGetImageInfo(nullptr, &stream, &info), -1);
  const JpegBitstream noData{nullptr, 100};
  EXPECT_EQ(decoder.Decode(Bytes{}, image), -4);
  JpegDecContext* context;
  ASSERT_EQ(JpegDecInit(&context), 0);
  EXPECT_EQ(JpegDecGetImageInfo(context, &noData, &info), -4);
  JpegDecRelease(context);
}

// Every byte of the entropy data replaced in turn: any status of the table, no
// read or write outside the buffers (the sanitizer builds watch that).
TEST(JpegDec, CorruptedEntropyDataNeverEscapesItsBuffers) {
  const Bytes jpeg = MakeStream(48, 32, {Sampling::k420, 75, 2, false, false});
  const size_t dataStart = jpeg.size() - SplitSegments(jpeg).back().bytes.size() + 14;
  Decoder decoder;
  for (size_t i = dataStart; i < jpeg.size(); ++i)
    for (uint8_t value : {0x00, 0xFF, 0xD3, 0x5A}) {
      Bytes bad = jpeg;
      bad[i] = value;
      JpegDecodedImage image;
      const int32_t status = decoder.Decode(bad, image, static_cast<int32_t>(i % 4));
      EXPECT_TRUE(status == 0 || status == -1 || status == -4) << i << ": " << status;
    }
}

// The same coefficients coded with other Huffman tables, with restart markers,
// and with the stuffed 0xFF bytes of quality 100 decode to the very same
// samples: every path of the entropy decoder (codes and magnitudes within its
// lookahead or past it, stuffed bytes, restarts, blocks of DC alone) yields the
// same coefficients.
TEST(JpegDec, EntropyCodingVariantsDecodeAlike) {
  const std::pair<Sampling, int> formats[] = {{Sampling::k420, 100}, {Sampling::k444, 90}, {Sampling::kGray, 50}};
  Decoder decoder;
  for (const auto& [sampling, quality] : formats) {
    SCOPED_TRACE(testing::Message() << "quality " << quality);
    const Bytes plain = MakeStream(333, 219, {sampling, quality, 0, false, false}, "desktop-1920x1080.png");
    JpegDecodedImage image;
    ASSERT_EQ(decoder.Decode(plain, image), 0);
    const auto expected = decoder.Samples(image);
    for (const auto& [restartInterval, optimize] : {std::pair{1, false}, std::pair{0, true}, std::pair{7, true}}) {
      const Bytes varied =
          MakeStream(333, 219, {sampling, quality, restartInterval, optimize, false}, "desktop-1920x1080.png");
      ASSERT_EQ(decoder.Decode(varied, image), 0) << "restarts " << restartInterval << " optimised " << optimize;
      EXPECT_EQ(decoder.Samples(image), expected) << "restarts " << restartInterval << " optimised " << optimize;
    }
  }
  // Quality 100 puts stuffed bytes in the entropy data.
  const Bytes stuffed = MakeStream(333, 219, {Sampling::k420, 100, 0, false, false}, "desktop-1920x1080.png");
  const Bytes stuffing = {0xFF, 0x00};
  EXPECT_NE(std::search(stuffed.begin(), stuffed.end(), stuffing.begin(), stuffing.end()), stuffed.end());
}

// Codes longer than the decoder's lookahead take its slow path, which finds
// them one of two ways: by their length where the long codes spread over much
// of the code space (twelve 12-bit DC codes from the first code on), by a table
// where they share the last lookahead prefixes (twelve 13-bit codes after one
// code of each length up to 9, whose symbols the data never uses). Block i has
// DC category i, so each of the twelve long codes is decoded, followed by
// magnitude bits of alternating sign (the predictor swings across the whole
// sample range at quality 100). The only AC code, "0", ends the block.
TEST(JpegDec, CodesLongerThanTheLookahead) {
  for (const LongCodeTable& table : LongCodeTables()) {
    SCOPED_TRACE(table.name);
    EntropyWriter data;
    for (int category = 0; category < 12; ++category) {
      data.Put(table.firstCode + static_cast<uint32_t>(category), table.length);
      data.Put(category % 2 == 0 ? (1u << category) - 1 : 0, category);
      data.Put(0, 1);
    }
    const Bytes jpeg = GreyStreamWith({table.segment, HuffmanSegment(0x10, {1}, {0x00})}, data.Finish());
    Decoder decoder;
    for (int scale = 0; scale < 4; ++scale) {
      JpegDecodedImage image;
      ASSERT_EQ(decoder.Decode(jpeg, image, scale), 0) << "scale " << scale;
      EXPECT_EQ(decoder.Samples(image), ReferencePlanes(jpeg, scale)[0].samples) << "scale " << scale;
    }
  }
}

// AC symbols around the lookahead's edges decode to the same samples as the
// same coefficients coded with short codes, whose magnitudes all fit the
// lookahead. The long-coded stream has a code and magnitude within it
// (2 + 3 bits), magnitudes past it with their sign bit inside (9 + 6 and
// 9 + 7 bits, the longest such), past it beyond that (9 + 8), and all of a
// magnitude past a code that fills the lookahead (11 + 2, after a run of
// one). Every block takes each symbol, with magnitudes of both signs and of
// several values.
TEST(JpegDec, MagnitudesPastTheLookahead) {
  struct Code {
    uint32_t bits;
    int length;
  };
  struct Table {
    std::vector<uint8_t> counts;
    Code endOfBlock, symbols[5];  // 0x03, 0x06, 0x07, 0x08, 0x12
    Bytes values;
  };
  const int kSizes[5] = {3, 6, 7, 8, 2};
  const auto stream = [&](const Table& table) {
    EntropyWriter data;
    for (int block = 0; block < 12; ++block) {
      data.Put(0, 1);  // DC difference 0
      for (int i = 0; i < 5; ++i) {
        data.Put(table.symbols[i].bits, table.symbols[i].length);
        // Blocks alternate the sign (the leading magnitude bit); the other
        // bits vary with the block.
        const int size = kSizes[i];
        const uint32_t rest = static_cast<uint32_t>(block * 37 + i * 11) & ((1u << (size - 1)) - 1);
        data.Put((block % 2 == 0 ? 1u << (size - 1) : 0) | rest, size);
      }
      data.Put(table.endOfBlock.bits, table.endOfBlock.length);
    }
    return GreyStreamWith({HuffmanSegment(0x00, {1}, {0x00}), HuffmanSegment(0x10, table.counts, table.values)},
                          data.Finish());
  };
  const Table longCodes{{0, 2, 0, 0, 0, 0, 0, 0, 3, 0, 1},
                        {0b00, 2},
                        {{0b01, 2}, {256, 9}, {257, 9}, {258, 9}, {1036, 11}},
                        {0x00, 0x03, 0x06, 0x07, 0x08, 0x12}};
  const Table shortCodes{{0, 2, 2, 2},
                         {0b00, 2},
                         {{0b1100, 4}, {0b101, 3}, {0b100, 3}, {0b01, 2}, {0b1101, 4}},
                         {0x00, 0x08, 0x07, 0x06, 0x03, 0x12}};
  Decoder decoder;
  JpegDecodedImage image;
  ASSERT_EQ(decoder.Decode(stream(shortCodes), image), 0);
  const std::vector<uint8_t> expected = decoder.Samples(image);
  ASSERT_EQ(decoder.Decode(stream(longCodes), image), 0);
  EXPECT_EQ(decoder.Samples(image), expected);
}

}  // namespace
}  // namespace rastrum_test
