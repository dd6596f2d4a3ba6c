/*
 * Parses PE32+ headers from a file's bytes, lays the sections out at their virtual addresses, and
 * reads the mapped image's imports, base relocations and version strings. Every read goes through
 * Bytes, which answers nullopt for any range past the span, so a short or inconsistent image turns
 * into nullopt at the public functions. ReadPeHeaders runs first and its PeHeaders drives
 * MapPeImage. The mapped vector, not the file, is what ReadPeImports, ApplyPeRelocations and
 * ReadPeVersionString take, because they treat each RVA as an offset into it. PeChecksum works on
 * the raw file, using the CheckSum offset that ReadPeHeaders recorded.
 */
#include "pe_image.h"

#include <algorithm>
#include <cstring>

namespace {

// Bounds-checked little-endian reads over a byte range.
class Bytes {
 public:
  explicit Bytes(std::span<const uint8_t> data) : data_(data) {}

  // Checking offset <= size first lets the length be compared against size - offset, so offset +
  // length is never formed and cannot wrap; with 10 bytes, offset 8 and length 2 pass but length 3
  // fails. A zero length at offset == size passes.
  bool Has(uint64_t offset, uint64_t length) const { return offset <= data_.size() && length <= data_.size() - offset; }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Has(offset, 2)) return std::nullopt;
    // The lower address holds the low byte: bytes 4D 5A read as 0x5A4D.
    return static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8);
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Has(offset, 4)) return std::nullopt;
    // The 4-byte check above covers both halves, so the two inner U16 reads are always present.
    return static_cast<uint32_t>(*U16(offset) | static_cast<uint32_t>(*U16(offset + 2)) << 16);
  }
  std::optional<uint64_t> U64(uint64_t offset) const {
    if (!Has(offset, 8)) return std::nullopt;
    // The 8-byte check covers both 32-bit halves, the lower address giving the low word.
    return *U32(offset) | static_cast<uint64_t>(*U32(offset + 4)) << 32;
  }
  // A zero-terminated ASCII string; the terminator must lie within the bytes.
  std::optional<std::string> CString(uint64_t offset) const {
    // An offset equal to the size passes this check, but then begin equals end and the search
    // below gives nullopt.
    if (!Has(offset, 0)) return std::nullopt;
    const auto begin = data_.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = std::find(begin, data_.end(), uint8_t{0});
    // Running off the end without a zero is nullopt, never a string cut at the end of the bytes.
    if (end == data_.end()) return std::nullopt;
    return std::string(begin, end);
  }

 private:
  std::span<const uint8_t> data_;
};

constexpr uint16_t kPe32PlusMagic = 0x20B;
// Directory entries start at this offset in the optional header, 8 bytes each (RVA, size).
constexpr uint32_t kOptionalHeaderFixedSize = 112;  // up to the data directories
constexpr uint32_t kSectionHeaderSize = 40;
// A driver is a few pages; a larger claim is a malformed header, not an image.
constexpr uint32_t kMaxImageSize = 16 << 20;

// A directory index past the count the header declared, or an entry of size zero, counts as
// absent.
std::optional<PeDirectory> Directory(const PeHeaders& headers, size_t index) {
  if (index >= headers.directories.size() || headers.directories[index].size == 0) return std::nullopt;
  return headers.directories[index];
}

// One node of the version resource: a length, a key, a value and children.
struct VersionBlock {
  std::string key;
  // Offset of the value, the first 4-byte boundary after the key's terminator.
  uint64_t value;
  // Offset just past the value's bytes.
  uint64_t valueEnd;
  // Offset of the first child, valueEnd rounded up to 4.
  uint64_t children;
  // Offset just past the block (offset + its length field); not aligned, so callers align it
  // before reading the next sibling.
  uint64_t end;
};

// Rounds up to a multiple of 4: 0x26 becomes 0x28, 0x28 stays 0x28.
uint64_t Align4(uint64_t offset) { return (offset + 3) & ~uint64_t{3}; }

// Reads UTF-16 characters up to a zero or `end`; the offset past the zero.
std::optional<std::pair<std::string, uint64_t>> ReadUtf16(const Bytes& bytes, uint64_t offset, uint64_t end) {
  std::string text;
  // Only whole 16-bit units that end at or before `end` are read.
  for (; offset + 2 <= end; offset += 2) {
    const auto unit = bytes.U16(offset);
    if (!unit) return std::nullopt;
    // The second value is the offset after the zero: a key "A" at 6 has its zero at 8, so 10 is
    // returned.
    if (*unit == 0) return std::pair{text, offset + 2};
    text += *unit < 0x80 ? static_cast<char>(*unit) : '?';
  }
  // No zero before `end` means the string is unterminated and is refused.
  return std::nullopt;
}

std::optional<VersionBlock> ReadVersionBlock(const Bytes& bytes, uint64_t offset, uint64_t limit) {
  const auto length = bytes.U16(offset);
  const auto valueLength = bytes.U16(offset + 2);
  const auto type = bytes.U16(offset + 4);
  // The header is three 16-bit words, so a length below 6 cannot hold it; the block must also end
  // inside its parent's limit.
  if (!length || !valueLength || !type || *length < 6 || offset + *length > limit) return std::nullopt;
  const uint64_t end = offset + *length;
  const auto key = ReadUtf16(bytes, offset + 6, end);
  if (!key) return std::nullopt;
  const uint64_t value = Align4(key->second);
  // Text values count characters, binary ones bytes.
  const uint64_t valueEnd = value + (*type == 1 ? uint64_t{*valueLength} * 2 : *valueLength);
  if (valueEnd > end) return std::nullopt;
  return VersionBlock{key->first, value, valueEnd, Align4(valueEnd), end};
}

// Walks the siblings under `parent` and returns the first whose key matches. A child that fails to
// parse ends the search with nullopt instead of being skipped.
std::optional<VersionBlock> FindChild(const Bytes& bytes, const VersionBlock& parent, std::string_view key) {
  for (uint64_t offset = parent.children; offset < parent.end;) {
    const auto child = ReadVersionBlock(bytes, offset, parent.end);
    if (!child) return std::nullopt;
    if (child->key == key) return child;
    // Every block is at least 6 bytes long, so the offset always advances and the walk ends.
    offset = Align4(child->end);
  }
  return std::nullopt;
}

// The resource directory entry with `id` (or the first entry when id is
// nullopt) of the directory at `table`, relative to the resource section.
std::optional<uint32_t> ResourceEntry(const Bytes& bytes, uint64_t root, uint64_t table, std::optional<uint32_t> id) {
  const auto named = bytes.U16(root + table + 12);
  const auto numbered = bytes.U16(root + table + 14);
  if (!named || !numbered) return std::nullopt;
  // Widening to 32 bits keeps the sum of the two 16-bit counts from wrapping.
  for (uint32_t i = 0; i < uint32_t{*named} + *numbered; ++i) {
    const uint64_t entry = root + table + 16 + uint64_t{i} * 8;
    const auto name = bytes.U32(entry);
    const auto target = bytes.U32(entry + 4);
    if (!name || !target) return std::nullopt;
    if (!id || (i >= *named && *name == *id)) return *target;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PeHeaders> ReadPeHeaders(std::span<const uint8_t> file) {
  const Bytes bytes(file);
  if (bytes.U16(0) != uint16_t{0x5A4D}) return std::nullopt;  // "MZ"
  // The 32-bit value at 0x3C is the file offset of the PE signature.
  const auto pe = bytes.U32(0x3C);
  if (!pe || bytes.U32(*pe) != uint32_t{0x00004550}) return std::nullopt;  // "PE\0\0"
  // The 20-byte COFF header follows the 4-byte signature, and the optional header follows it.
  const uint64_t coff = *pe + 4;
  const uint64_t optional = coff + 20;
  const auto optionalSize = bytes.U16(coff + 16);
  // Once the whole optional header is known to lie in the file, the COFF fields before it and the
  // first 112 bytes inside it are all in range, so the unchecked dereferences below cannot fail.
  if (!optionalSize || *optionalSize < kOptionalHeaderFixedSize || !bytes.Has(optional, *optionalSize)) {
    return std::nullopt;
  }
  PeHeaders h{};
  h.machine = *bytes.U16(coff);
  h.characteristics = *bytes.U16(coff + 18);
  h.magic = *bytes.U16(optional);
  // The offsets read below are those of the PE32+ layout, so any other magic is refused.
  if (h.magic != kPe32PlusMagic) return std::nullopt;
  h.entryPoint = *bytes.U32(optional + 16);
  h.imageBase = *bytes.U64(optional + 24);
  h.majorOsVersion = *bytes.U16(optional + 40);
  h.minorOsVersion = *bytes.U16(optional + 42);
  h.majorSubsystemVersion = *bytes.U16(optional + 48);
  h.minorSubsystemVersion = *bytes.U16(optional + 50);
  h.sizeOfImage = *bytes.U32(optional + 56);
  h.sizeOfHeaders = *bytes.U32(optional + 60);
  h.checksum = *bytes.U32(optional + 64);
  // Recorded so PeChecksum can leave these four bytes out of the sum.
  h.checksumOffset = static_cast<uint32_t>(optional + 64);
  h.subsystem = *bytes.U16(optional + 68);
  h.dllCharacteristics = *bytes.U16(optional + 70);
  const uint32_t directoryCount = *bytes.U32(optional + 108);
  // Only directories that fit after the fixed part are accepted: an optional header of 240 bytes
  // holds (240 - 112) / 8 = 16, so a count of 17 is refused.
  if (directoryCount > (*optionalSize - kOptionalHeaderFixedSize) / 8) return std::nullopt;
  for (uint32_t i = 0; i < directoryCount; ++i) {
    const uint64_t entry = optional + kOptionalHeaderFixedSize + uint64_t{i} * 8;
    h.directories.push_back({*bytes.U32(entry), *bytes.U32(entry + 4)});
  }
  const uint16_t sectionCount = *bytes.U16(coff + 2);
  // The section table starts right after SizeOfOptionalHeader bytes, whatever the directory count
  // says.
  const uint64_t table = optional + *optionalSize;
  // The whole table is checked up front, so no read inside the loop can fail.
  if (!bytes.Has(table, uint64_t{sectionCount} * kSectionHeaderSize)) return std::nullopt;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    const uint64_t s = table + uint64_t{i} * kSectionHeaderSize;
    // A section name is 8 bytes and need not be zero-terminated, so strnlen caps it at 8.
    const char* name = reinterpret_cast<const char*>(file.data() + s);
    // The arguments follow PeSection's member order (address at +12, virtual size at +8, raw size
    // +16, raw offset +20, characteristics +36), not the header's byte order.
    h.sections.push_back({std::string(name, strnlen(name, 8)), *bytes.U32(s + 12), *bytes.U32(s + 8),
                          *bytes.U32(s + 16), *bytes.U32(s + 20), *bytes.U32(s + 36)});
  }
  return h;
}

// Adds the file as little-endian 16-bit words, folding the carry back in after each add. The words
// that start inside the four CheckSum bytes are skipped, so the stored checksum does not change
// the result. A final odd byte counts as a low byte.
uint32_t PeChecksum(std::span<const uint8_t> file, uint32_t checksumOffset) {
  uint64_t sum = 0;
  for (size_t i = 0; i < file.size(); i += 2) {
    if (i >= checksumOffset && i < uint64_t{checksumOffset} + 4) continue;
    sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
    // Folding keeps the sum within 16 bits: 0xFFFF + 0x0002 = 0x10001 folds to 0x0001 + 0x1 =
    // 0x0002.
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  // The file length is added last and the total is truncated to 32 bits.
  return static_cast<uint32_t>(sum + file.size());
}

std::optional<std::vector<uint8_t>> MapPeImage(std::span<const uint8_t> file, const PeHeaders& headers) {
  const Bytes source(file);
  // The three checks run before allocating: a size cap, headers that fit the image, and headers
  // present in the file.
  if (headers.sizeOfImage > kMaxImageSize || headers.sizeOfHeaders > headers.sizeOfImage ||
      !source.Has(0, headers.sizeOfHeaders)) {
    return std::nullopt;
  }
  // Zero-filled, so gaps between sections and any virtual size beyond the raw data read as zero.
  std::vector<uint8_t> image(headers.sizeOfImage, 0);
  std::copy_n(file.begin(), headers.sizeOfHeaders, image.begin());
  const Bytes target(image);
  for (const PeSection& section : headers.sections) {
    // The raw data is padded to the file alignment; only the section's own
    // size belongs to the image.
    const uint32_t length = section.virtualSize != 0 ? std::min(section.rawSize, section.virtualSize) : section.rawSize;
    if (!source.Has(section.rawOffset, length) ||
        !target.Has(section.virtualAddress, std::max(length, section.virtualSize))) {
      return std::nullopt;
    }
    std::copy_n(file.begin() + section.rawOffset, length, image.begin() + section.virtualAddress);
  }
  return image;
}

// Walks 20-byte import descriptors from the import directory's RVA, each naming a DLL and its
// thunk tables, until an all-zero descriptor. An image without an import directory gives an empty
// list, not nullopt.
std::optional<std::vector<PeImport>> ReadPeImports(std::span<const uint8_t> image, const PeHeaders& headers) {
  std::vector<PeImport> imports;
  const auto directory = Directory(headers, kPeImportDirectory);
  if (!directory) return imports;
  const Bytes bytes(image);
  constexpr uint32_t kDescriptorSize = 20;
  for (uint64_t descriptor = directory->rva;; descriptor += kDescriptorSize) {
    if (!bytes.Has(descriptor, kDescriptorSize)) return std::nullopt;
    const uint32_t lookup = *bytes.U32(descriptor);
    const uint32_t nameRva = *bytes.U32(descriptor + 12);
    const uint32_t slots = *bytes.U32(descriptor + 16);
    // The descriptor list ends at the first descriptor whose lookup table, name and slot table are
    // all zero.
    if (lookup == 0 && nameRva == 0 && slots == 0) return imports;
    const auto dll = bytes.CString(nameRva);
    if (!dll) return std::nullopt;
    // Names come from the lookup table; when it is 0 the slot table itself is read for them.
    const uint64_t table = lookup != 0 ? lookup : slots;
    // 64-bit thunks run until a zero thunk.
    for (uint64_t i = 0;; ++i) {
      const auto thunk = bytes.U64(table + i * 8);
      if (!thunk) return std::nullopt;
      if (*thunk == 0) break;
      std::string name;
      // With the top bit set, the import is by ordinal and only the low 16 bits are kept.
      if ((*thunk >> 63) != 0) {
        name = '#';
        name += std::to_string(*thunk & 0xFFFF);
      } else {
        // Otherwise the low 31 bits are the RVA of a hint/name entry.
        const auto hinted = bytes.CString((*thunk & 0x7FFFFFFF) + 2);  // after the 16-bit hint
        if (!hinted) return std::nullopt;
        name = *hinted;
      }
      // Whichever table gave the name, the recorded slot is the entry at the same index in the
      // slot table, and it must lie in the image.
      if (!bytes.Has(slots + i * 8, 8)) return std::nullopt;
      imports.push_back({*dll, name, static_cast<uint32_t>(slots + i * 8)});
    }
  }
}

// Reads the relocation directory as blocks, each a page RVA and a byte size (covering its own
// 8-byte header), followed by 16-bit entries. An image without relocations gives 0, not nullopt.
std::optional<size_t> ApplyPeRelocations(std::span<uint8_t> image, const PeHeaders& headers, uint64_t base) {
  const auto directory = Directory(headers, kPeRelocationDirectory);
  if (!directory) return size_t{0};
  const Bytes bytes(image);
  const uint64_t end = uint64_t{directory->rva} + directory->size;
  if (!bytes.Has(directory->rva, directory->size)) return std::nullopt;
  // Unsigned wraparound also makes a move to a lower base work, since adding the wrapped delta
  // gives the right 64-bit address modulo 2^64.
  const uint64_t delta = base - headers.imageBase;
  size_t applied = 0;
  for (uint64_t block = directory->rva; block < end;) {
    const auto page = bytes.U32(block);
    const auto blockSize = bytes.U32(block + 4);
    // A size of at least 8 covers the block header and keeps `block` advancing, so the loop ends.
    if (!page || !blockSize || *blockSize < 8 || block + *blockSize > end) return std::nullopt;
    // A stray trailing byte that cannot form a whole entry is ignored.
    for (uint64_t entry = block + 8; entry + 2 <= block + *blockSize; entry += 2) {
      const uint16_t value = *bytes.U16(entry);
      const uint16_t type = value >> 12;
      if (type == 0) continue;  // padding to a 32-bit boundary
      // The top 4 bits are the type and the low 12 bits the offset in the page: page 0x1000 with
      // entry 0xA000 gives type 10 at 0x1000.
      const uint64_t at = uint64_t{*page} + (value & 0xFFF);
      if (type != 10 || !bytes.Has(at, 8)) return std::nullopt;  // IMAGE_REL_BASED_DIR64 only
      const uint64_t rebased = *bytes.U64(at) + delta;
      // Written back little-endian into the same bytes `bytes` reads. If a later entry fails, the
      // entries before it stay rebased.
      for (int i = 0; i < 8; ++i) image[at + i] = static_cast<uint8_t>(rebased >> (8 * i));
      ++applied;
    }
    block += *blockSize;
  }
  return applied;
}

// Descends three levels of the resource directory to the data entry of the first version resource.
// It then walks the version tree from VS_VERSION_INFO through StringFileInfo into each string
// table, returning the first value stored under `key`.
std::optional<std::string> ReadPeVersionString(std::span<const uint8_t> image, const PeHeaders& headers,
                                               std::string_view key) {
  const auto directory = Directory(headers, kPeResourceDirectory);
  if (!directory) return std::nullopt;
  const Bytes bytes(image);
  constexpr uint32_t kVersionType = 16;  // RT_VERSION
  constexpr uint32_t kSubdirectory = 0x80000000;
  // Type, then name, then language: the first version resource in any language.
  std::optional<uint32_t> id = kVersionType;
  uint32_t node = 0;
  for (int level = 0; level < 2; ++level) {
    const auto target = ResourceEntry(bytes, directory->rva, node, id);
    // A set high bit marks a subdirectory, whose offset is relative to the resource root like the
    // others.
    if (!target || (*target & kSubdirectory) == 0) return std::nullopt;
    node = *target & ~kSubdirectory;
    id = std::nullopt;
  }
  const auto leaf = ResourceEntry(bytes, directory->rva, node, std::nullopt);
  if (!leaf || (*leaf & kSubdirectory) != 0) return std::nullopt;
  // The data entry holds the resource's RVA in the image and then its size.
  const auto dataRva = bytes.U32(uint64_t{directory->rva} + *leaf);
  const auto dataSize = bytes.U32(uint64_t{directory->rva} + *leaf + 4);
  if (!dataRva || !dataSize || !bytes.Has(*dataRva, *dataSize)) return std::nullopt;

  // The root block is bounded by the resource's size, so no child can reach beyond it.
  const auto root = ReadVersionBlock(bytes, *dataRva, uint64_t{*dataRva} + *dataSize);
  if (!root || root->key != "VS_VERSION_INFO") return std::nullopt;
  const auto strings = FindChild(bytes, *root, "StringFileInfo");
  if (!strings) return std::nullopt;
  // StringFileInfo may hold several string tables; they are searched in order.
  for (uint64_t offset = strings->children; offset < strings->end;) {
    const auto table = ReadVersionBlock(bytes, offset, strings->end);
    if (!table) return std::nullopt;
    if (const auto value = FindChild(bytes, *table, key)) {
      const auto text = ReadUtf16(bytes, value->value, value->valueEnd);
      // A key whose value does not decode ends the search with nullopt; later tables are not
      // tried.
      if (text) return text->first;
      return std::nullopt;
    }
    // The next table starts at the current table's end, rounded up to 4.
    offset = Align4(table->end);
  }
  return std::nullopt;
}
