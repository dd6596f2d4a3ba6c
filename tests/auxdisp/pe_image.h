#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Just enough of the PE32+ format to check a driver image and load it into a
// test process. Every offset and size comes from the file, so every read is
// bounds-checked and a malformed image gives nullopt (or false), never a read
// outside the bytes.

struct PeSection {
  std::string name;
  uint32_t virtualAddress;
  uint32_t virtualSize;
  uint32_t rawSize;
  uint32_t rawOffset;
  uint32_t characteristics;
};

struct PeDirectory {
  uint32_t rva;
  uint32_t size;
};

struct PeHeaders {
  uint16_t machine;
  uint16_t characteristics;
  uint16_t magic;
  uint32_t entryPoint;
  uint64_t imageBase;
  uint16_t majorOsVersion;
  uint16_t minorOsVersion;
  uint16_t majorSubsystemVersion;
  uint16_t minorSubsystemVersion;
  uint32_t sizeOfImage;
  uint32_t sizeOfHeaders;
  uint32_t checksum;
  uint32_t checksumOffset;  // where the CheckSum field sits in the file
  uint16_t subsystem;
  uint16_t dllCharacteristics;
  std::vector<PeDirectory> directories;
  std::vector<PeSection> sections;
};

inline constexpr size_t kPeImportDirectory = 1;
inline constexpr size_t kPeResourceDirectory = 2;
inline constexpr size_t kPeRelocationDirectory = 5;

std::optional<PeHeaders> ReadPeHeaders(std::span<const uint8_t> file);

// The image checksum as the Windows loader computes it (16-bit one's
// complement sum of the file without its CheckSum field, plus the length).
uint32_t PeChecksum(std::span<const uint8_t> file, uint32_t checksumOffset);

// The file laid out at its virtual addresses: SizeOfImage bytes, headers and
// sections copied, the rest zero. Later reads address it by RVA.
std::optional<std::vector<uint8_t>> MapPeImage(std::span<const uint8_t> file, const PeHeaders& headers);

struct PeImport {
  std::string dll;
  std::string name;  // "#<ordinal>" for an import by ordinal
  uint32_t slotRva;  // its entry in the import address table
};

std::optional<std::vector<PeImport>> ReadPeImports(std::span<const uint8_t> image, const PeHeaders& headers);

// Rebases a mapped image to `base`; the number of DIR64 entries applied, or
// nullopt on an entry of another kind or one pointing outside the image.
std::optional<size_t> ApplyPeRelocations(std::span<uint8_t> image, const PeHeaders& headers, uint64_t base);

// A value of the version resource's string table ("FileDescription", ...),
// non-ASCII characters as '?'.
std::optional<std::string> ReadPeVersionString(std::span<const uint8_t> image, const PeHeaders& headers,
                                               std::string_view key);
