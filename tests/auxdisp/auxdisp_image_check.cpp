// Checks the built auxdisp.sys itself, not its source: the headers, imports and
// version resource it carries, then loads it as the kernel would (sections
// mapped at a fresh address, relocations applied, its two imports bound, here
// to the fake video port) and runs its entry point and callbacks against the
// same answers as the test of the source.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "check_list.h"
#include "executable_memory.h"
#include "fake_video_port.h"
#include "miniport_answers.h"
#include "pe_image.h"

namespace {

// Header values the driver must carry; flags are tested by masking, so other bits set in the same
// field pass.
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kRelocsStripped = 0x0001;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kDll = 0x2000;
constexpr uint16_t kSubsystemNative = 1;
constexpr uint16_t kDynamicBase = 0x0040;
constexpr uint16_t kNxCompat = 0x0100;
constexpr uint32_t kSectionExecutes = 0x20000000;

// A file that cannot be opened yields an empty vector; main reports it as a failed read, and
// ReadPeHeaders then fails on it.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// True when rva lies inside the virtual extent of an executable section; the end is summed in 64
// bits so it cannot wrap. Example: a code section at 0x1000 with virtual size 0x200 holds 0x11FF
// but not 0x1200.
bool InCode(const PeHeaders& headers, uint64_t rva) {
  return std::any_of(headers.sections.begin(), headers.sections.end(), [rva](const PeSection& s) {
    return (s.characteristics & kSectionExecutes) != 0 && rva >= s.virtualAddress &&
           rva < uint64_t{s.virtualAddress} + s.virtualSize;
  });
}

// Each rule is recorded as its own check and none stops the run, so every mismatch in the headers
// is reported together.
void CheckHeaders(const PeHeaders& h, std::span<const uint8_t> file, CheckList& checks) {
  checks.Check(h.machine == kMachineAmd64, "machine AMD64");
  // The loader below moves the image away from its preferred base, so the image must still carry
  // its relocations.
  checks.Check((h.characteristics & kExecutableImage) != 0 && (h.characteristics & (kDll | kRelocsStripped)) == 0,
               "an executable image, not a DLL, relocations kept");
  checks.Check(h.subsystem == kSubsystemNative, "subsystem native (got " + std::to_string(h.subsystem) + ")");
  checks.Check(h.majorOsVersion == 6 && h.minorOsVersion == 0, "operating-system version 6.0 (got " +
                                                                   std::to_string(h.majorOsVersion) + "." +
                                                                   std::to_string(h.minorOsVersion) + ")");
  checks.Check(h.majorSubsystemVersion == 6 && h.minorSubsystemVersion == 0,
               "subsystem version 6.0 (got " + std::to_string(h.majorSubsystemVersion) + "." +
                   std::to_string(h.minorSubsystemVersion) + ")");
  checks.Check((h.dllCharacteristics & (kDynamicBase | kNxCompat)) == (kDynamicBase | kNxCompat),
               "dynamic base and NX compatible");
  // The kernel refuses a driver whose checksum does not match.
  checks.Check(h.checksum == PeChecksum(file, h.checksumOffset), "image checksum matches");
  // The entry point is an RVA, the same kind of value the code sections are measured in.
  checks.Check(InCode(h, h.entryPoint), "entry point in an executable section");
}

// Sorting makes the result independent of import-table order; an extra, missing or repeated import
// makes the lists differ. Each name in the got list carries a leading space, so the message reads
// "(got A B)".
void CheckImports(const std::vector<PeImport>& imports, CheckList& checks) {
  std::vector<std::string> names;
  for (const PeImport& import : imports) names.push_back(import.dll + "!" + import.name);
  std::sort(names.begin(), names.end());
  std::string list;
  for (const std::string& name : names) list += " " + name;
  checks.Check(
      names == std::vector<std::string>{"VIDEOPRT.SYS!VideoPortInitialize", "VIDEOPRT.SYS!VideoPortZeroMemory"},
      "imports exactly VideoPortInitialize and VideoPortZeroMemory from VIDEOPRT.SYS (got" + list + ")");
}

void CheckVersion(std::span<const uint8_t> image, const PeHeaders& headers, CheckList& checks) {
  const struct {
    const char* key;
    const char* value;
  } expected[] = {
      {"FileDescription", "auxdisp Miniport Driver"},
      {"OriginalFilename", "auxdisp.sys"},
      {"InternalName", "auxdisp.sys"},
  };
  for (const auto& entry : expected) {
    const auto value = ReadPeVersionString(image, headers, entry.key);
    checks.Check(value == entry.value, std::string("version ") + entry.key + " \"" + entry.value + "\" (got \"" +
                                           value.value_or("<none>") + "\")");
  }
}

// Points each import at the fake video port's function of the same name.
bool BindImports(std::span<uint8_t> image, const std::vector<PeImport>& imports) {
  for (const PeImport& import : imports) {
    uint64_t target = 0;
    if (import.name == "VideoPortInitialize") target = reinterpret_cast<uintptr_t>(&FakeVideoPort::FakeInitialize);
    if (import.name == "VideoPortZeroMemory") target = reinterpret_cast<uintptr_t>(&FakeVideoPort::FakeZeroMemory);
    // An import with any other name, or a slot that would run past the end of the image, fails the
    // binding; slots written earlier keep their new value. Each slot takes a full 64-bit address.
    if (target == 0 || import.slotRva + sizeof(target) > image.size()) return false;
    std::memcpy(image.data() + import.slotRva, &target, sizeof(target));
  }
  return true;
}

// Plays the kernel's loader in this process, then runs the same registration and callback checks
// that the source test runs.
void CheckLoaded(const PeHeaders& headers, const std::vector<uint8_t>& mapped, const std::vector<PeImport>& imports,
                 CheckList& checks) {
  const auto memory = ExecutableMemory::Allocate(mapped.size());
  checks.Check(memory != nullptr, "executable memory for the image");
  if (memory == nullptr) return;
  std::copy(mapped.begin(), mapped.end(), memory->Bytes().begin());
  // If the allocation landed at the preferred base, applying relocations would change nothing and
  // they would go untested.
  checks.Check(memory->Address() != headers.imageBase, "loaded away from its preferred base");
  const auto relocations = ApplyPeRelocations(memory->Bytes(), headers, memory->Address());
  checks.Check(relocations.has_value(), "relocations applied (" + std::to_string(relocations.value_or(0)) + ")");
  const bool bound = BindImports(memory->Bytes(), imports);
  checks.Check(bound, "imports bound to the fake video port");
  // Unrelocated code or unbound import slots would jump to wrong addresses, so the entry point is
  // called only when both steps succeeded.
  if (!relocations || !bound) return;
  // The bytes were written as data, so the instruction cache is flushed before any of them runs.
  memory->FlushInstructions();

  // The entry point RVA plus the load address gives the callable address.
  const auto entry = reinterpret_cast<PDRIVER_ENTRY>(memory->Address() + headers.entryPoint);
  Findings findings;
  CheckRegistration(entry, findings);
  // Register returns a record whenever at least one registration took place, even if its own check
  // of the result failed.
  if (const auto record = Register(entry, findings)) {
    const void* callbacks[] = {reinterpret_cast<const void*>(record->HwFindAdapter),
                               reinterpret_cast<const void*>(record->HwInitialize),
                               reinterpret_cast<const void*>(record->HwStartIO),
                               reinterpret_cast<const void*>(record->HwResetHw),
                               reinterpret_cast<const void*>(record->HwSetPowerState),
                               reinterpret_cast<const void*>(record->HwGetPowerState),
                               reinterpret_cast<const void*>(record->HwGetVideoChildDescriptor)};
    // Each callback must lie at or above the load address and inside one of the image's executable
    // sections; CheckCallbacks calls them only when all seven do.
    const bool inImage = std::all_of(std::begin(callbacks), std::end(callbacks), [&](const void* callback) {
      const uint64_t address = reinterpret_cast<uintptr_t>(callback);
      return address >= memory->Address() && InCode(headers, address - memory->Address());
    });
    findings.Expect(inImage, "every callback lies in the loaded image's code");
    if (inImage) CheckCallbacks(*record, findings);
  }
  // Findings from the shared checks are moved into this check list, so every result is counted by
  // Finish.
  for (const Finding& finding : findings.List()) checks.Check(finding.ok, finding.what);
}

}  // namespace

int main() {
  CheckList checks;
  // ProgramFolder returns an empty string on failure, which leaves a path relative to the working
  // directory.
  const std::string path = ProgramFolder() + "auxdisp.sys";
  const std::vector<uint8_t> file = ReadFile(path);
  checks.Check(!file.empty(), "read " + path);
  const auto headers = ReadPeHeaders(file);
  checks.Check(headers.has_value(), "PE32+ headers");
  // Without headers nothing further can be read, so Finish reports the checks made so far.
  if (!headers) return checks.Finish();
  CheckHeaders(*headers, file, checks);

  // Imports and version strings are read from the mapped image, where RVAs are plain offsets, not
  // from the file.
  const auto mapped = MapPeImage(file, *headers);
  checks.Check(mapped.has_value(), "sections mapped");
  if (!mapped) return checks.Finish();
  const auto imports = ReadPeImports(*mapped, *headers);
  checks.Check(imports.has_value(), "import table read");
  if (!imports) return checks.Finish();
  CheckImports(*imports, checks);
  CheckVersion(*mapped, *headers, checks);
  CheckLoaded(*headers, *mapped, *imports, checks);
  return checks.Finish();
}
