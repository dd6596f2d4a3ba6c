// Any bytes given as an image must be read without leaving the buffer, and a
// map that succeeds holds exactly SizeOfImage bytes.
#include <cstdlib>

#include "pe_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  const auto headers = ReadPeHeaders(file);
  if (!headers) return 0;
  PeChecksum(file, headers->checksumOffset);
  auto image = MapPeImage(file, *headers);
  if (!image) return 0;
  if (image->size() != headers->sizeOfImage) std::abort();
  ReadPeImports(*image, *headers);
  ReadPeVersionString(*image, *headers, "FileDescription");
  ApplyPeRelocations(*image, *headers, headers->imageBase + 0x10000);
  return 0;
}
