/*
 * Holds the expectations both driver tests share. Given an entry point, it runs it against
 * FakeVideoPort scripts and gathers each result as a Finding instead of failing at once, so each
 * caller turns findings into its own pass or fail. CheckRegistration replays a table of accept and
 * reject sequences. Register makes one accepted registration and returns a copy of the record.
 * CheckCallbacks then calls each callback in that record with pattern-filled buffers and compares
 * the bytes afterwards, so Register must succeed first to give it a record.
 */
#include "miniport_answers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fake_video_port.h"

namespace {

// Upper-case hex with a 0x prefix; the widest 64-bit value needs 18 characters plus the
// terminator, well within 24. Example: 0xC0000059 prints as "0xC0000059".
std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof(text), "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Stand-ins for the kernel's driver object and registry path: the miniport
// must hand them on untouched.
struct EntryArguments {
  std::array<uint8_t, 64> driverObject;
  std::array<uint8_t, 64> registryPath;
};

constexpr uint32_t kRevisionMismatch = 0xC0000059;  // STATUS_REVISION_MISMATCH
constexpr uint32_t kNoSuchDevice = 0xC000000E;      // STATUS_NO_SUCH_DEVICE

// answers is the fake's script, one status per attempt; sizes is the HwInitDataSize expected at
// each attempt, in order; result is what DriverEntry must return.
struct RegistrationCase {
  const char* name;
  std::vector<uint32_t> answers;
  std::vector<uint32_t> sizes;
  NTSTATUS result;
};

// The rows fix the retry rule: success stops at once, any failing status leads to the next smaller
// size, and after the 40-byte attempt the last status is returned. Example: in the fourth row the
// 80-byte attempt fails with kNoSuchDevice, the 40-byte one still follows, and its
// kRevisionMismatch is returned.
const RegistrationCase kRegistrationCases[] = {
    {"full record accepted", {0}, {144}, 0},
    {"80-byte record accepted", {kRevisionMismatch, 0}, {144, 80}, 0},
    {"40-byte record accepted", {kRevisionMismatch, kRevisionMismatch, 0}, {144, 80, 40}, 0},
    {"every size rejected",
     {kRevisionMismatch, kNoSuchDevice, kRevisionMismatch},
     {144, 80, 40},
     static_cast<NTSTATUS>(kRevisionMismatch)},
    {"last status returned",
     {kRevisionMismatch, kRevisionMismatch, kNoSuchDevice},
     {144, 80, 40},
     static_cast<NTSTATUS>(kNoSuchDevice)},
};

// Only AdapterInterfaceType must be set here; every field in the table must be 0, and each nonzero
// one is reported with its value.
void CheckRecordFields(const VIDEO_HW_INITIALIZATION_DATA& r, Findings& findings) {
  const std::string prefix = "record: ";
  findings.Expect(r.AdapterInterfaceType == kPnpBus, prefix + "AdapterInterfaceType is PNPBus (15)");
  const struct {
    const char* name;
    uint64_t value;
  } empty[] = {
      // the callbacks themselves are checked by calling them
      {"HwInterrupt", reinterpret_cast<uintptr_t>(r.HwInterrupt)},
      {"HwDeviceExtensionSize", r.HwDeviceExtensionSize},
      {"StartingDeviceNumber", r.StartingDeviceNumber},
      {"HwTimer", reinterpret_cast<uintptr_t>(r.HwTimer)},
      {"HwStartDma", reinterpret_cast<uintptr_t>(r.HwStartDma)},
      {"HwQueryInterface", reinterpret_cast<uintptr_t>(r.HwQueryInterface)},
      {"HwChildDeviceExtensionSize", r.HwChildDeviceExtensionSize},
      {"HwLegacyResourceList", reinterpret_cast<uintptr_t>(r.HwLegacyResourceList)},
      {"HwLegacyResourceCount", r.HwLegacyResourceCount},
      {"HwGetLegacyResources", reinterpret_cast<uintptr_t>(r.HwGetLegacyResources)},
      {"AllowEarlyEnumeration", r.AllowEarlyEnumeration},
      {"Reserved", r.Reserved},
  };
  for (const auto& field : empty) {
    findings.Expect(field.value == 0, prefix + field.name + " is 0 (got " + Hex(field.value) + ")");
  }
}

// Each case gets a fresh fake and fresh zeroed arguments, so one case's registrations never mix
// with the next; the fake stops being active when port goes out of scope.
void CheckCase(PDRIVER_ENTRY entry, const RegistrationCase& c, Findings& findings) {
  const std::string prefix = std::string(c.name) + ": ";
  EntryArguments arguments{};
  FakeVideoPort port(c.answers);
  const NTSTATUS result = entry(arguments.driverObject.data(), arguments.registryPath.data());
  findings.Expect(result == c.result, prefix + "DriverEntry returns " + Hex(static_cast<uint32_t>(c.result)) +
                                          " (got " + Hex(static_cast<uint32_t>(result)) + ")");

  const auto& registrations = port.Registrations();
  std::string sizes;
  for (const auto& registration : registrations) {
    sizes += ' ';
    sizes += std::to_string(registration.record.HwInitDataSize);
  }
  // The counts are compared first, so the loop never indexes past the recorded registrations.
  bool sameSizes = registrations.size() == c.sizes.size();
  for (size_t i = 0; sameSizes && i < c.sizes.size(); ++i) {
    sameSizes = registrations[i].record.HwInitDataSize == c.sizes[i];
  }
  findings.Expect(sameSizes, prefix + "record sizes offered in order (got" + sizes + ")");
  // With no registration there is no record to compare, and the checks below would read front() of
  // an empty vector.
  if (registrations.empty()) return;

  const auto& first = registrations.front();
  const auto& zeroings = port.Zeroings();
  // Exactly one zeroing is expected, covering the whole structure at the address later registered,
  // and made before the first registration (registrationsBefore 0).
  findings.Expect(zeroings.size() == 1 && zeroings[0].destination == first.recordAddress &&
                      zeroings[0].length == sizeof(VIDEO_HW_INITIALIZATION_DATA) &&
                      zeroings[0].registrationsBefore == 0,
                  prefix + "record zeroed once, all 144 bytes, before registering");
  // A retry changes the size only: the rest of the record is the same.
  const size_t rest =
      sizeof(VIDEO_HW_INITIALIZATION_DATA) - offsetof(VIDEO_HW_INITIALIZATION_DATA, AdapterInterfaceType);
  // Bytes before AdapterInterfaceType, the size among them, are left out, so only fields from
  // AdapterInterfaceType to the end must match the first attempt.
  const bool handedOn = std::all_of(registrations.begin(), registrations.end(), [&](const auto& registration) {
    return registration.argument1 == arguments.driverObject.data() &&
           registration.argument2 == arguments.registryPath.data() && registration.hwContext == nullptr &&
           registration.recordAddress == first.recordAddress &&
           std::memcmp(&registration.record.AdapterInterfaceType, &first.record.AdapterInterfaceType, rest) == 0;
  });
  findings.Expect(handedOn, prefix +
                                "each attempt: driver object and registry path handed on, no context, "
                                "the same record but for its size");
  // The arguments start all zero, so any byte found nonzero was written by the miniport.
  const auto zero = [](uint8_t b) { return b == 0; };
  findings.Expect(std::all_of(arguments.driverObject.begin(), arguments.driverObject.end(), zero) &&
                      std::all_of(arguments.registryPath.begin(), arguments.registryPath.end(), zero),
                  prefix + "driver object and registry path not written");
}

// Memory handed to a callback that it must not write: filled with a pattern
// and compared afterwards.
template <size_t N>
struct Guarded {
  std::array<uint8_t, N> bytes;
  explicit Guarded(uint8_t fill) { bytes.fill(fill); }
  // Compares every byte with the fill, so a write anywhere in the buffer that stores another value
  // is found.
  bool Untouched(uint8_t fill) const {
    return std::all_of(bytes.begin(), bytes.end(), [fill](uint8_t b) { return b == fill; });
  }
};

constexpr uint8_t kFill = 0xA5;

// The bytes of a record handed to a callback, padding included, to see later
// that the callback wrote nothing into it.
template <class T>
std::array<uint8_t, sizeof(T)> Snapshot(const T& record) {
  // memcpy copies padding too, so comparing snapshots finds writes into padding that comparing
  // fields would miss.
  std::array<uint8_t, sizeof(T)> bytes;
  std::memcpy(bytes.data(), &record, sizeof(T));
  return bytes;
}

struct StartIoCase {
  const char* name;
  uint32_t code;
  uint32_t inputLength;
  uint32_t outputLength;
};

// The miniport answers every request the same way whatever the code; these
// are requests of the video device class (device type 0x23, buffered) with
// each combination of buffers, and a code no video port sends.
const StartIoCase kStartIoCases[] = {
    {"request 0x230400 with a 1 KiB output buffer", 0x00230400, 0, 1024},
    {"request 0x230410 with an input buffer only", 0x00230410, 16, 0},
    {"request 0x230418 with input and output buffers", 0x00230418, 16, 32},
    {"request 0xFFFFFFFF without buffers", 0xFFFFFFFF, 0, 0},
};

// Each case gets fresh filled buffers, and the status block is filled with a nonzero byte, so
// Information reads 0 only if HwStartIO wrote it.
void CheckStartIo(PVIDEO_HW_START_IO startIo, void* extension, Findings& findings) {
  for (const auto& c : kStartIoCases) {
    const std::string prefix = std::string("HwStartIO ") + c.name + ": ";
    Guarded<1024> input(kFill), output(kFill);
    STATUS_BLOCK status;
    std::memset(&status, 0x77, sizeof(status));
    // A zero length passes a null buffer, the way a request without that buffer arrives.
    VIDEO_REQUEST_PACKET packet{c.code,
                                &status,
                                c.inputLength != 0 ? input.bytes.data() : nullptr,
                                c.inputLength,
                                c.outputLength != 0 ? output.bytes.data() : nullptr,
                                c.outputLength};
    const auto sent = Snapshot(packet);
    const BOOLEAN answer = startIo(extension, &packet);
    findings.Expect(answer == kTrue, prefix + "returns TRUE");
    findings.Expect(status.Status == kNoError,
                    prefix + "Status NO_ERROR (got " + Hex(static_cast<uint32_t>(status.Status)) + ")");
    findings.Expect(status.Information == 0, prefix + "Information 0 (got " + Hex(status.Information) + ")");
    findings.Expect(input.Untouched(kFill) && output.Untouched(kFill), prefix + "buffers untouched");
    findings.Expect(Snapshot(packet) == sent, prefix + "packet untouched");
  }
}

// Makes 18 calls, three ids by six states. The two flags fold all results, so one failing
// combination fails the finding without naming which one.
void CheckPower(const char* name, PVIDEO_HW_POWER_SET power, void* extension, Findings& findings) {
  // The adapter itself (DISPLAY_ADAPTER_HW_ID) and two child ids; every state
  // from on (1) to shutdown (6).
  const uint32_t hwIds[] = {0xFFFFFFFF, 0, 1};
  bool allNoError = true;
  bool untouched = true;
  for (const uint32_t hwId : hwIds) {
    for (uint32_t state = 1; state <= 6; ++state) {
      VIDEO_POWER_MANAGEMENT request{sizeof(VIDEO_POWER_MANAGEMENT), 1, state};
      const auto sent = Snapshot(request);
      allNoError = allNoError && power(extension, hwId, &request) == kNoError;
      untouched = untouched && Snapshot(request) == sent;
    }
  }
  findings.Expect(allNoError, std::string(name) + " NO_ERROR for every device and power state");
  findings.Expect(untouched, std::string(name) + " leaves the power record untouched");
}

void CheckChildren(PVIDEO_HW_GET_CHILD_DESCRIPTOR children, void* extension, Findings& findings) {
  // Both index 0 and index 1 must answer that there are no more devices, and the pattern-filled
  // outputs must keep their values.
  for (const uint32_t index : {0u, 1u}) {
    const std::string prefix = "HwGetVideoChildDescriptor index " + std::to_string(index) + ": ";
    VIDEO_CHILD_ENUM_INFO info{sizeof(VIDEO_CHILD_ENUM_INFO), index, 0, nullptr};
    const auto sent = Snapshot(info);
    Guarded<256> descriptor(kFill);
    int32_t childType = 0x5A5A5A5A;
    uint32_t uid = 0x5A5A5A5A;
    uint32_t unused = 0x5A5A5A5A;
    const VP_STATUS answer = children(extension, &info, &childType, descriptor.bytes.data(), &uid, &unused);
    findings.Expect(answer == kErrorNoMoreDevices,
                    prefix + "ERROR_NO_MORE_DEVICES (got " + std::to_string(answer) + ")");
    findings.Expect(Snapshot(info) == sent && descriptor.Untouched(kFill) && childType == 0x5A5A5A5A &&
                        uid == 0x5A5A5A5A && unused == 0x5A5A5A5A,
                    prefix + "nothing written");
  }
}

// The finding is recorded even for a missing callback, and false lets the caller skip calling a
// null pointer.
template <class Callback>
bool Present(Callback callback, const char* name, Findings& findings) {
  findings.Expect(callback != nullptr, std::string(name) + " present");
  return callback != nullptr;
}

}  // namespace

void CheckRegistration(PDRIVER_ENTRY entry, Findings& findings) {
  for (const auto& c : kRegistrationCases) CheckCase(entry, c, findings);
}

std::optional<VIDEO_HW_INITIALIZATION_DATA> Register(PDRIVER_ENTRY entry, Findings& findings) {
  EntryArguments arguments{};
  // A one-answer script makes the first attempt succeed; a second attempt would get
  // kAnswersExhausted and fail the check below. The record is returned as a copy because the fake
  // and its registrations are gone on return.
  FakeVideoPort port({kStatusSuccess});
  const NTSTATUS result = entry(arguments.driverObject.data(), arguments.registryPath.data());
  findings.Expect(result == kStatusSuccess && port.Registrations().size() == 1, "registers at the first attempt");
  if (port.Registrations().empty()) return std::nullopt;
  CheckRecordFields(port.Registrations().front().record, findings);
  return port.Registrations().front().record;
}

void CheckCallbacks(const VIDEO_HW_INITIALIZATION_DATA& record, Findings& findings) {
  // The record asks for no device extension; whatever the video port passes
  // instead must stay as it was.
  Guarded<64> extension(kFill);
  // Every callback gets this same buffer as its device extension, checked once after all of them
  // have run.
  void* const ext = extension.bytes.data();

  if (Present(record.HwFindAdapter, "HwFindAdapter", findings)) {
    Guarded<512> configInfo(kFill);
    uint8_t again = 0x5A;
    // An empty argument string, a configuration block full of the fill, and an Again flag preset
    // to a pattern, so any write shows.
    wchar_t argument[] = L"";
    const VP_STATUS answer = record.HwFindAdapter(
        ext, nullptr, argument, reinterpret_cast<VIDEO_PORT_CONFIG_INFO*>(configInfo.bytes.data()), &again);
    findings.Expect(answer == kNoError, "HwFindAdapter NO_ERROR (got " + std::to_string(answer) + ")");
    findings.Expect(configInfo.Untouched(kFill), "HwFindAdapter fills in no configuration");
    findings.Expect(again == 0x5A, "HwFindAdapter leaves the Again flag untouched");
  }
  if (Present(record.HwInitialize, "HwInitialize", findings))
    findings.Expect(record.HwInitialize(ext) == kTrue, "HwInitialize TRUE");
  if (Present(record.HwStartIO, "HwStartIO", findings)) CheckStartIo(record.HwStartIO, ext, findings);
  if (Present(record.HwResetHw, "HwResetHw", findings))
    findings.Expect(record.HwResetHw(ext, 80, 50) == kTrue, "HwResetHw TRUE");
  if (Present(record.HwSetPowerState, "HwSetPowerState", findings))
    CheckPower("HwSetPowerState", record.HwSetPowerState, ext, findings);
  if (Present(record.HwGetPowerState, "HwGetPowerState", findings))
    CheckPower("HwGetPowerState", record.HwGetPowerState, ext, findings);
  if (Present(record.HwGetVideoChildDescriptor, "HwGetVideoChildDescriptor", findings))
    CheckChildren(record.HwGetVideoChildDescriptor, ext, findings);
  // Runs after all the callbacks, so a write into the shared extension by any of them fails this
  // one finding.
  findings.Expect(extension.Untouched(kFill), "no callback writes the device extension");
}
