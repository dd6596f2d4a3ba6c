// The PE reader on small images built here: what the driver image does not
// exercise (DIR64 relocations) and the malformed headers it must refuse.
#include "pe_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint32_t kPeOffset = 0x40;
// The 4-byte signature and the 20-byte COFF header put the optional header at 0x40 + 24 = 0x58.
constexpr uint32_t kOptional = kPeOffset + 24;
// The fixed 112 bytes plus 16 directories gives 240, which ReadPeHeaders accepts for exactly 16
// directories.
constexpr uint32_t kOptionalSize = 112 + 16 * 8;
// The section table follows at 0x58 + 0xF0 = 0x148, well inside the 0x200 header area.
constexpr uint32_t kSectionTable = kOptional + kOptionalSize;
constexpr uint64_t kImageBase = 0x140000000;
constexpr uint32_t kDataRva = 0x1000;
// File offset 0x300 lies 0x100 into the section's raw data at 0x200, so it maps to RVA 0x1100.
constexpr uint32_t kRelocRva = 0x1100;

// One section at RVA 0x1000 holding a pointer to RVA 0x1010 and a base
// relocation block for it.
class PeImageTest : public ::testing::Test {
 protected:
  // Builds a 0x400-byte file. Headers fill the first 0x200 bytes, and one section's raw data at
  // 0x200 maps to RVA 0x1000. Test loops call SetUp again to rebuild a clean file before each
  // change.
  void SetUp() override {
    file_.assign(0x400, 0);
    Put16(0, 0x5A4D);
    Put32(0x3C, kPeOffset);
    Put32(kPeOffset, 0x00004550);
    Put16(kPeOffset + 4, 0x8664);
    Put16(kPeOffset + 6, 1);
    Put16(kPeOffset + 20, kOptionalSize);
    Put16(kOptional, 0x20B);
    Put32(kOptional + 16, kDataRva);
    Put64(kOptional + 24, kImageBase);
    Put32(kOptional + 56, 0x2000);  // SizeOfImage
    Put32(kOptional + 60, 0x200);   // SizeOfHeaders
    Put32(kOptional + 108, 16);
    // Twelve bytes is the 8-byte block header plus two 16-bit entries.
    SetRelocations(12);
    std::memcpy(&file_[kSectionTable], ".data", 5);
    Put32(kSectionTable + 8, 0x200);  // VirtualSize
    Put32(kSectionTable + 12, kDataRva);
    Put32(kSectionTable + 16, 0x200);  // SizeOfRawData
    Put32(kSectionTable + 20, 0x200);  // PointerToRawData
    // This pointer, stored at the start of the section, is what the DIR64 entry patches.
    Put64(0x200, kImageBase + kDataRva + 0x10);
    Put32(0x300, kDataRva);  // relocation block: page, size, DIR64 at 0, padding
    Put32(0x304, 12);
    // Type 10 (the top 4 bits) at offset 0 of the page.
    Put16(0x308, 0xA000);
    Put16(0x30A, 0x0000);
  }

  void Put16(size_t at, uint16_t v) {
    // `v >> 8 * i` shifts by 8*i, since * binds tighter than >>; low byte first.
    for (int i = 0; i < 2; ++i) file_[at + i] = static_cast<uint8_t>(v >> 8 * i);
  }
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) file_[at + i] = static_cast<uint8_t>(v >> 8 * i);
  }
  void Put64(size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) file_[at + i] = static_cast<uint8_t>(v >> 8 * i);
  }
  void SetRelocations(uint32_t size) {
    // Directory 5 sits at 5 * 8 past the first directory entry.
    Put32(kOptional + 112 + 5 * 8, kRelocRva);
    Put32(kOptional + 112 + 5 * 8 + 4, size);
  }

  // Maps the file and rebases it to `base`; the image, or empty on failure.
  std::vector<uint8_t> Rebased(uint64_t base, std::optional<size_t>* applied = nullptr) {
    const auto headers = ReadPeHeaders(file_);
    if (!headers) return {};
    auto image = MapPeImage(file_, *headers);
    if (!image) return {};
    const auto count = ApplyPeRelocations(*image, *headers, base);
    if (applied != nullptr) *applied = count;
    // A nullopt count gives an empty image, the same as a failure to read or map.
    return count ? *image : std::vector<uint8_t>{};
  }

  static uint64_t Get64(const std::vector<uint8_t>& bytes, size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(bytes[at + i]) << 8 * i;
    return v;
  }

  std::vector<uint8_t> file_;
};

TEST_F(PeImageTest, RebasesEveryDir64EntryByTheDistanceMoved) {
  std::optional<size_t> applied;
  const auto image = Rebased(0x7FF612340000, &applied);
  ASSERT_EQ(image.size(), 0x2000u);
  EXPECT_EQ(applied, 1u);
  // The pointer moves by base - kImageBase, so kImageBase + 0x1010 becomes 0x7FF612341010.
  EXPECT_EQ(Get64(image, kDataRva), 0x7FF612340000 + kDataRva + 0x10);
  // The padding entry changes nothing after it.
  EXPECT_EQ(Get64(image, kDataRva + 8), 0u);
}

TEST_F(PeImageTest, RefusesRelocationsItCannotApply) {
  const struct {
    const char* name;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"HIGHLOW entry", 0x308, 0x3000},
      {"entry past the image", 0x300, 0x1FFC},
      {"block longer than the directory", 0x304, 16},
      {"block shorter than its header", 0x304, 4},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.at == 0x308) {
      Put16(c.at, static_cast<uint16_t>(c.value));
    } else {
      Put32(c.at, c.value);
    }
    // Primed to a value, so a test that failed before rebasing would keep 7 and fail the
    // expectation.
    std::optional<size_t> applied = 7;
    Rebased(0x10000, &applied);
    EXPECT_FALSE(applied.has_value()) << c.name;
  }
}

TEST_F(PeImageTest, RefusesMalformedHeaders) {
  const struct {
    const char* name;
    size_t at;
    uint64_t value;
    int width;
  } cases[] = {
      {"no MZ", 0, 0x5A4E, 2},
      {"PE header past the end", 0x3C, 0x3FE, 4},
      {"PE32, not PE32+", kOptional, 0x10B, 2},
      {"more directories than the optional header holds", kOptional + 108, 17, 4},
      {"section table past the end", kPeOffset + 6, 40, 2},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.width == 2) Put16(c.at, static_cast<uint16_t>(c.value));
    if (c.width == 4) Put32(c.at, static_cast<uint32_t>(c.value));
    EXPECT_FALSE(ReadPeHeaders(file_).has_value()) << c.name;
  }
  SetUp();
  file_.resize(kOptional + 8);
  // The file now ends 8 bytes into the optional header, so the header no longer fits.
  EXPECT_FALSE(ReadPeHeaders(file_).has_value()) << "cut inside the optional header";
}

TEST_F(PeImageTest, RefusesSectionsOutsideTheFileOrTheImage) {
  const struct {
    const char* name;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"raw data past the end of the file", kSectionTable + 20, 0x380},
      {"section past SizeOfImage", kSectionTable + 12, 0x1F00},
      {"SizeOfImage beyond a driver's size", kOptional + 56, 0x40000000},
      {"headers larger than the image", kOptional + 60, 0x3000},
  };
  for (const auto& c : cases) {
    SetUp();
    Put32(c.at, c.value);
    const auto headers = ReadPeHeaders(file_);
    // These fields are only checked by MapPeImage, so the headers must still read.
    ASSERT_TRUE(headers.has_value()) << c.name;
    EXPECT_FALSE(MapPeImage(file_, *headers).has_value()) << c.name;
  }
}

}  // namespace
