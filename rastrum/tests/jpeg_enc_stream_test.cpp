// The encoder's streams: decodable at every size, exact for flat content,
// bounded by the caller's capacity, and the same at every kernel level.
#include <gtest/gtest.h>

#include <vector>

#include "jpeg_enc_support.h"
#include "simd_levels.h"

namespace rastrum_test {
namespace {

struct SizeCase {
  int width, height;
};
const SizeCase kSizes[] = {{1, 1}, {7, 5}, {16, 16}, {17, 17}, {33, 18}, {31, 47}, {800, 480}};

// Decoded quality is held to libjpeg-turbo's at the same size and quality, on
// smooth content and on noise (long codes, many stuffed 0xFF bytes).
TEST(JpegEncStream, DecodesToTheEncodedSizeAndContent) {
  for (const SizeCase& s : kSizes) {
    for (int quality : {1, 50, 90, 100}) {
      for (const Image& image : {SyntheticImage(s.width, s.height), Image(s.width, s.height, 3, 3, 17)}) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height << " q" << quality);
        const std::vector<uint8_t> stream = EncodeRgb(image, quality);
        ASSERT_GT(stream.size(), kHeaderLength + 2);
        EXPECT_EQ(stream[stream.size() - 2], 0xFF);
        EXPECT_EQ(stream.back(), 0xD9);
        const Decoded decoded = DecodeWithTurbo(stream);
        ASSERT_EQ(decoded.width, s.width);
        ASSERT_EQ(decoded.height, s.height);
        // Hard colour edges lose to 4:2:0 alike in both encoders.
        const double reference = DecodedPsnr(image, DecodeWithTurbo(CompressWithTurbo(image, quality)));
        EXPECT_GT(DecodedPsnr(image, decoded), reference - 0.5);
      }
    }
  }
}

// Planes that hold one colour per 2x2 group decode to that colour.
TEST(JpegEncStream, PlanarInputDecodesToItsColours) {
  for (const SizeCase& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
    Planes planes(s.width, s.height);
    planes.y.Fill(120);
    planes.cb.Fill(100);
    planes.cr.Fill(170);
    EncContext context(s.width, s.height, 100);
    ASSERT_TRUE(context.ok());
    const Decoded decoded = DecodeWithTurbo(EncodePlanar(context.get(), planes));
    ASSERT_EQ(decoded.width, s.width);
    ASSERT_EQ(decoded.height, s.height);
    // JFIF: B = Y + 1.772 (Cb - 128), G = Y - 0.34414 (Cb - 128) - 0.71414 (Cr - 128), R = Y + 1.402 (Cr - 128).
    for (size_t i = 0; i < decoded.pixels.size(); i += 3) {
      ASSERT_NEAR(decoded.pixels[i], 70, 1);
      ASSERT_NEAR(decoded.pixels[i + 1], 100, 1);
      ASSERT_NEAR(decoded.pixels[i + 2], 179, 1);
    }
  }
}

// Every block of a mid-grey image is DC difference 0 (luma code 00, chroma 00)
// then EOB (luma 1010, chroma 00): 32 bits per MCU, 28 A2 8A 00.
TEST(JpegEncStream, MidGreyCodesEveryBlockAsZeroDifferenceAndEob) {
  const int width = 48, height = 32;
  std::vector<uint8_t> expected;
  for (int mcu = 0; mcu < 6; ++mcu) expected.insert(expected.end(), {0x28, 0xA2, 0x8A, 0x00});
  expected.insert(expected.end(), {0xFF, 0xD9});

  EncContext context(width, height, 90);
  ASSERT_TRUE(context.ok());
  Image grey(width, height, 3);
  grey.Fill(128);
  Planes planes(width, height);
  planes.y.Fill(128);
  planes.cb.Fill(128);
  planes.cr.Fill(128);
  for (const std::vector<uint8_t>& stream : {EncodeRgb(context.get(), grey), EncodePlanar(context.get(), planes)}) {
    ASSERT_EQ(stream.size(), kHeaderLength + expected.size());
    EXPECT_EQ(std::vector<uint8_t>(stream.begin() + kHeaderLength, stream.end()), expected);
  }
}

// Samples past the right and bottom edges are never read: the image sits at
// the very end of its allocation (an overread trips ASan), and the edge MCU
// decodes like its content repeated.
TEST(JpegEncStream, ReadsNothingOutsideTheImage) {
  const int width = 17, height = 17;
  const Image source = SyntheticImage(width, height);
  const std::vector<uint8_t> pixels = source.Pixels();
  std::vector<uint8_t> exact(pixels);
  EncContext context(width, height, 100);
  ASSERT_TRUE(context.ok());
  std::vector<uint8_t> out(8192);
  const int32_t length =
      JpegEncEncodeRGB888(context.get(), exact.data(), width * 3, out.data(), static_cast<int32_t>(out.size()));
  ASSERT_GT(length, 0);
  out.resize(length);
  const double reference = DecodedPsnr(source, DecodeWithTurbo(CompressWithTurbo(source, 100)));
  EXPECT_GT(DecodedPsnr(source, DecodeWithTurbo(out)), reference - 0.3);

  std::vector<uint8_t> y(width * height, 128), cb(9 * 9, 128), cr(9 * 9, 128);
  std::vector<uint8_t> planarOut(8192);
  EXPECT_GT(JpegEncEncodeYCbCr420Planar(context.get(), y.data(), width, cb.data(), 9, cr.data(), 9, planarOut.data(),
                                        static_cast<int32_t>(planarOut.size())),
            0);
}

class JpegEncCapacity : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(context_.ok());
    full_ = EncodeRgb(context_.get(), image_);
    ASSERT_GT(full_.size(), kHeaderLength + 100);
  }
  // Encodes into exactly `capacity` bytes of a larger buffer whose tail shows
  // any write beyond the capacity.
  int32_t EncodeInto(int32_t capacity, std::vector<uint8_t>& buffer) {
    buffer.assign(capacity + 64, 0xA5);
    return JpegEncEncodeRGB888(context_.get(), image_.data(), image_.step(), buffer.data(), capacity);
  }
  static bool TailUntouched(const std::vector<uint8_t>& buffer, size_t capacity) {
    for (size_t i = capacity; i < buffer.size(); ++i)
      if (buffer[i] != 0xA5) return false;
    return true;
  }

  Image image_{64, 48, 3, 7, 5};  // noise: long entropy-coded data with many 0xFF bytes
  EncContext context_{64, 48, 95};
  std::vector<uint8_t> full_;
};

TEST_F(JpegEncCapacity, AcceptsTheExactSizeAndRefusesLessWithoutWritingBeyond) {
  const int32_t exact = static_cast<int32_t>(full_.size());
  std::vector<uint8_t> buffer;
  ASSERT_EQ(EncodeInto(exact, buffer), exact);
  EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + exact), full_);
  EXPECT_TRUE(TailUntouched(buffer, exact));

  const int32_t refused[] = {exact - 1, exact - 2, exact - 3, exact / 2, 624, 623, 622, 100, 1, 0, -1};
  for (int32_t capacity : refused) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(EncodeInto(capacity, buffer), -1);
    EXPECT_TRUE(TailUntouched(buffer, capacity < 0 ? 0 : capacity));
  }
  // A capacity below the header gets nothing at all.
  EXPECT_EQ(EncodeInto(622, buffer), -1);
  EXPECT_TRUE(TailUntouched(buffer, 0));
}

TEST_F(JpegEncCapacity, HeapBufferOfExactCapacity) {
  // Exactly sized heap buffers: ASan reports any byte past their end.
  for (size_t capacity : {full_.size(), full_.size() - 1, full_.size() - 7, size_t{700}}) {
    std::vector<uint8_t> buffer(capacity);
    const int32_t result = JpegEncEncodeRGB888(context_.get(), image_.data(), image_.step(), buffer.data(),
                                               static_cast<int32_t>(capacity));
    EXPECT_EQ(result, capacity == full_.size() ? static_cast<int32_t>(capacity) : -1);
  }
}

// A call that runs out of room leaves no bits behind for the next one.
TEST_F(JpegEncCapacity, FailedCallDoesNotDisturbTheNext) {
  std::vector<uint8_t> buffer;
  for (int32_t capacity : {static_cast<int32_t>(full_.size()) - 1, 1000, 703}) {
    ASSERT_EQ(EncodeInto(capacity, buffer), -1);
    EXPECT_EQ(EncodeRgb(context_.get(), image_), full_);
  }
}

TEST(JpegEncArguments, NullPointersFail) {
  EncContext context(16, 16, 90);
  ASSERT_TRUE(context.ok());
  Image image(16, 16, 3);
  std::vector<uint8_t> out(4096);
  const int32_t capacity = static_cast<int32_t>(out.size());
  EXPECT_EQ(JpegEncEncodeRGB888(nullptr, image.data(), image.step(), out.data(), capacity), -1);
  EXPECT_EQ(JpegEncEncodeRGB888(context.get(), nullptr, image.step(), out.data(), capacity), -1);
  EXPECT_EQ(JpegEncEncodeRGB888(context.get(), image.data(), image.step(), nullptr, capacity), -1);
  const uint8_t* p = image.data();
  EXPECT_EQ(JpegEncEncodeYCbCr420Planar(context.get(), p, 16, nullptr, 8, p, 8, out.data(), capacity), -1);
  EXPECT_EQ(JpegEncEncodeYCbCr420Planar(nullptr, p, 16, p, 8, p, 8, out.data(), capacity), -1);
}

// The kernels of the selected level write the same bytes as the generic
// reference, on noise (extreme coefficients) and on structured content.
TEST(JpegEncLevels, StreamsMatchTheGenericReference) {
  std::vector<Image> images;
  images.emplace_back(SyntheticImage(800, 480));
  images.emplace_back(61, 45, 3, 3, 11);
  Image saturated(48, 32, 3);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      for (int c = 0; c < 3; ++c) saturated.at(x, y)[c] = ((x + y + c) & 1) ? 255 : 0;
  images.push_back(saturated);
  Planes planes(61, 45, 7);

  const auto encodeAll = [&](int quality) {
    std::vector<std::vector<uint8_t>> streams;
    for (const Image& image : images) streams.push_back(EncodeRgb(image, quality));
    EncContext context(61, 45, quality);
    streams.push_back(EncodePlanar(context.get(), planes));
    return streams;
  };
  for (int quality : {1, 75, 100}) {
    const auto selectedStreams = encodeAll(quality);
    std::vector<std::vector<uint8_t>> genericStreams;
    AtLevel("generic", [&] { genericStreams = encodeAll(quality); });
    for (size_t i = 0; i < selectedStreams.size(); ++i) {
      ASSERT_FALSE(selectedStreams[i].empty());
      EXPECT_TRUE(selectedStreams[i] == genericStreams[i]) << "stream " << i << " q" << quality;
    }
  }
}

}  // namespace
}  // namespace rastrum_test
