/*
 * Simulates drive letters and SCSI pass-through to the USB devices behind them. Drives are looked
 * up by letter, from root paths or device paths. A drive backed by a USB device counts as present
 * only while that device reports a disk. OpenDrive hands out the handles PassThroughDirect needs.
 * Each request is laid out at the program's pointer width, parsed back, recorded, and answered by
 * Answer from the device.
 */
#include "platform/sim/sim_drives.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/sim/windows_names.h"

namespace vexa::sim {
namespace {

constexpr uint32_t kDriveNoRootDir = 1;
constexpr uint8_t kCheckCondition = 2;

// "E:\" or "\\.\E:" name one drive; anything else none.
char LetterOf(const std::string& path, bool devicePath) {
  const std::string prefix = devicePath ? "\\\\.\\" : "";
  const std::string suffix = devicePath ? ":" : ":\\";
  // The length must be exact: "E:\" is 3 characters and "\\.\E:" is 6, so "E:" or "E:\x" give 0.
  if (path.size() != prefix.size() + 1 + suffix.size() || !path.starts_with(prefix) || !path.ends_with(suffix)) {
    return 0;
  }
  // Upper-cased, so "\\.\e:" names drive E.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(path[prefix.size()])));
}

}  // namespace

// A drive without a USB device is always present.
bool SimDrives::Present(const Drive& drive) const { return drive.device == nullptr || drive.device->DiskPresent(); }

uint32_t SimDrives::LogicalDrives() {
  uint32_t mask = 0;
  for (const auto& [letter, drive] : drives_) {
    // Each present letter sets bit letter - 'A', so drives C and E give 0x14.
    if (Present(drive)) mask |= 1u << (letter - 'A');
  }
  return mask;
}

uint32_t SimDrives::DriveType(const char* rootPath) {
  const auto found = drives_.find(LetterOf(rootPath, false));
  return found != drives_.end() && Present(found->second) ? found->second.type : kDriveNoRootDir;
}

OsHandle SimDrives::OpenDrive(const char* devicePath) {
  const char letter = LetterOf(devicePath, true);
  const auto found = drives_.find(letter);
  if (found == drives_.end() || !Present(found->second)) return kInvalidHandle;
  std::lock_guard<std::mutex> lock(mutex_);
  const OsHandle handle = nextHandle_++;
  handles_[handle] = letter;
  // Every successful open is appended, repeats included, and stays listed after CloseDrive.
  openedLetters_.push_back(letter);
  return handle;
}

void SimDrives::CloseDrive(OsHandle drive) {
  std::lock_guard<std::mutex> lock(mutex_);
  handles_.erase(drive);
}

bool SimDrives::PassThroughDirect(OsHandle handle, const ScsiRequest& request, ScsiReply& reply) {
  char letter = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto open = handles_.find(handle);
    if (open == handles_.end()) return false;
    letter = open->second;
  }
  // The block travels as the program lays it out; the driver sees only those bytes.
  const size_t pointerBytes = system_.PointerBytes();
  // With 4-byte pointers only the low 32 bits of the buffer address go into the block.
  const uint64_t address = reinterpret_cast<uintptr_t>(request.dataBuffer) & (pointerBytes == 4 ? 0xFFFFFFFFu : ~0ull);
  ScsiRequestBuffer buffer = LayOutScsiRequest(request, pointerBytes, address);
  ScsiPassThroughRecord record{letter, buffer, {}, request.dataBuffer != nullptr};
  uint64_t parsedAddress = 0;
  const bool wellFormed = ParseScsiRequest(buffer, pointerBytes, record.request, parsedAddress);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before any check, so malformed requests and those to device-less drives also appear
    // in Requests.
    requests_.push_back(record);
  }
  const auto found = drives_.find(letter);
  if (!wellFormed || found == drives_.end() || found->second.device == nullptr || !Present(found->second)) {
    return false;
  }
  ScsiReply answered;
  if (!Answer(*found->second.device, record.request, request.dataBuffer, answered)) return false;
  WriteScsiReply(buffer, pointerBytes, answered);
  // The reply is written into the laid-out block and read back, so the caller gets only what that
  // layout carries.
  reply = ReadScsiReply(buffer, pointerBytes);
  return true;
}

bool SimDrives::Answer(SimUsbDevice& device, const ScsiRequest& request, uint8_t* data, ScsiReply& reply) {
  if (request.cdb[0] == 0xCC && request.dataIn == kScsiIoctlDataIn) {
    const std::string& identity = device.Config().diskIdentity;
    // Copies at most 16 bytes: a 20-byte identity with a 64-byte transfer copies 16. The reply
    // keeps its default values.
    const size_t length = std::min<size_t>({identity.size(), request.dataTransferLength, 16});
    if (data != nullptr) std::memcpy(data, identity.data(), length);
    return true;
  }
  if (request.cdb[0] == 0xFF && request.cdb[1] == 0x02) {
    reply.scsiStatus = switchStatus_;
    device.ReceiveSwitchCommand();
    return true;
  }
  // Any other command block still succeeds as a call, but with a check-condition status.
  reply.scsiStatus = kCheckCondition;
  return true;
}

std::vector<ScsiPassThroughRecord> SimDrives::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t SimDrives::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.size();
}

std::vector<char> SimDrives::OpenedLetters() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return openedLetters_;
}

}  // namespace vexa::sim
