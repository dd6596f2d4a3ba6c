/*
 * Finds the device's interface path, opens its two bulk pipes by adding a pipe name to that path,
 * and moves command packets and frame data over them through the injected ports.
 * GetUsbDeviceFileName fills the shared interfacePaths table, and OpenUsbPipe reads entry 1 of it.
 * OpenDevicePipes keeps the resulting handles in the shared capture state until CloseDevicePipes
 * resets them. Sends go out under state_.sendLock, so a request and its reply, or a frame header
 * and its data, stay together. OpenForCommand and CloseAfterCommand pause capture while a device
 * command borrows the out pipe.
 */
#include "engine/usb_transport.h"

#include <array>
#include <cstring>
#include <string>

#include "engine/command_packet.h"
#include "platform/text_format.h"

namespace vexa {
namespace {

// Copies text into a fixed buffer only when it fits with its terminator.
bool CopyIfFits(PathBuffer& buffer, const std::string& text) {
  // The test is >= because memcpy also copies the terminator: a buffer of 8 bytes takes at most 7
  // characters.
  if (text.size() >= buffer.size()) return false;
  std::memcpy(buffer.data(), text.c_str(), text.size() + 1);
  return true;
}

// This is the highest member tried, chosen so that member + 1 stays a valid index of
// interfacePaths: with N entries, members 0 to N-2 fill entries 1 to N-1.
constexpr uint32_t kLastInterfaceMember = kInterfacePathCount - 2;

}  // namespace

OsHandle UsbTransport::OpenInterfacePath(DeviceInterfaceList& list, uint32_t memberIndex, PathBuffer& nameBuffer) {
  std::string path;
  if (!list.InterfacePath(memberIndex, path)) return kInvalidHandle;
  // A path the name buffer can't hold is an interface we can't address.
  if (!CopyIfFits(nameBuffer, path)) {
    ports_.console.Write(FormatText("FAILED to open %s\n", path.c_str()));
    return kInvalidHandle;
  }
  ports_.console.Write(FormatText("Attempting to open %s\n", nameBuffer.data()));
  OsHandle handle = kInvalidHandle;
  if (ports_.files.OpenDevice(nameBuffer.data(), handle) != 0) {
    ports_.console.Write(FormatText("FAILED to open %s\n", nameBuffer.data()));
    return kInvalidHandle;
  }
  return handle;
}

bool UsbTransport::GetUsbDeviceFileName(const Guid& interfaceClass, PathBuffer& nameBuffer, int /*index*/) {
  // Every entry is cleared first, so an interface that is gone this time leaves an empty entry,
  // which OpenUsbPipe refuses, rather than an old path.
  for (PathBuffer& entry : state_.interfacePaths) entry[0] = '\0';
  std::unique_ptr<DeviceInterfaceList> list = ports_.interfaces.PresentInterfaces(interfaceClass);
  if (list == nullptr) return false;
  bool valid = false;
  for (uint32_t member = 0; member <= kLastInterfaceMember; ++member) {
    const EnumInterfaceResult found = list->EnumInterface(member);
    if (found == EnumInterfaceResult::NoMoreItems) break;
    if (found == EnumInterfaceResult::Failed) continue;
    const OsHandle handle = OpenInterfacePath(*list, member, nameBuffer);
    // valid is overwritten for each member, so the result reflects only the last member tried; an
    // earlier success still keeps its path in the table.
    valid = handle != kInvalidHandle;
    if (valid) {
      // Member m is stored at entry m + 1, so OpenUsbPipe's index 1 means the first enumerated
      // interface. The probing handle is closed at once and only the path is kept.
      state_.interfacePaths[member + 1] = nameBuffer;
      ports_.files.CloseHandle(handle);
    }
  }
  return valid;
}

OsHandle UsbTransport::OpenUsbPipe(const char* pipeName, int index) {
  // nameBuffer here is completeDeviceName, which first receives an interface path and then, below,
  // the full pipe name.
  if (!GetUsbDeviceFileName(kDeviceInterfaceClass, state_.completeDeviceName, index)) {
    ports_.console.Write("Failed to GetUsbDeviceFileName\n");
    return kInvalidHandle;
  }
  if (index < 1 || index >= static_cast<int>(kInterfacePathCount)) return kInvalidHandle;
  const char* interfacePath = state_.interfacePaths[index].data();
  // An interface path /dev/bus/usb/001/004 with PIPE00 gives /dev/bus/usb/001/004\PIPE00; the
  // device files split the name at that backslash.
  const std::string name = std::string(interfacePath) + "\\" + pipeName;
  // An interface that did not open leaves its entry empty, and the bare pipe
  // name would open a file at the root of the current drive: open nothing.
  // A name the buffer can't hold is reported like a path Windows refuses.
  uint32_t error = interfacePath[0] == '\0' ? kErrorFileNotFound : kErrorFilenameExcedRange;
  OsHandle pipe = kInvalidHandle;
  if (interfacePath[0] != '\0' && CopyIfFits(state_.completeDeviceName, name)) {
    const std::string line = FormatText("completeDeviceName = (%s)\n", name.c_str());
    ports_.console.Write(line);
    ports_.debug.Output(line);
    error = ports_.files.OpenDevice(name.c_str(), pipe);
  }
  // When no open was tried, error keeps the code set above, so both refusals take the same failure
  // report as a failed OpenDevice.
  if (error != 0) {
    const std::string line = FormatText("Failed to open (%s) = %d", name.c_str(), static_cast<int>(error));
    ports_.console.Write(line);
    ports_.debug.Output(line);
    return kInvalidHandle;
  }
  ports_.console.Write("Opened successfully.\n");
  return pipe;
}

int UsbTransport::OpenDevicePipes() {
  // Only a pipe that is not already open is opened, so a call after a partial failure retries just
  // the missing one. Both pipes come from interface entry 1, and the result is 1 only when both
  // handles are valid.
  if (state_.inPipe == kInvalidHandle) state_.inPipe = OpenUsbPipe(kPipeFromDevice, 1);
  if (state_.outPipe == kInvalidHandle) state_.outPipe = OpenUsbPipe(kPipeToDevice, 1);
  return state_.inPipe != kInvalidHandle && state_.outPipe != kInvalidHandle ? 1 : 0;
}

void UsbTransport::CloseDevicePipes() {
  // Each handle is reset after closing, so a second call, or a call with unopened pipes, closes
  // nothing again.
  for (OsHandle* pipe : {&state_.inPipe, &state_.outPipe}) {
    if (*pipe == kInvalidHandle) continue;
    ports_.files.CloseHandle(*pipe);
    *pipe = kInvalidHandle;
  }
}

int UsbTransport::WritePipeChunked(OsHandle handle, const uint8_t* data, uint32_t size) {
  // An invalid handle or empty data returns 0 before any write.
  if (handle == kInvalidHandle || size == 0) return 0;
  // With size 150000 and 65536-byte chunks the writes are 65536, 65536 and 18928 bytes. Any error
  // or short write stops at once with 0, and 1 comes back only after every chunk went through.
  for (uint32_t offset = 0; offset < size; offset += kPipeChunkSize) {
    const uint32_t remaining = size - offset;
    const uint32_t chunk = remaining >= kPipeChunkSize ? kPipeChunkSize : remaining;
    uint32_t written = 0;
    const uint32_t error = ports_.files.WriteFile(handle, data + offset, chunk, written);
    // Bytes the pipe did not take are lost: the device would read the next
    // write as the rest of this frame.
    if (error == 0 && written == chunk) continue;
    // A full-size chunk logs just the error; the last, shorter chunk also logs its size.
    if (chunk == kPipeChunkSize) {
      ports_.console.Write(FormatText("err = %d\n", static_cast<int>(error)));
    } else {
      ports_.console.Write(FormatText("err = %d, remainsize = %d\n", static_cast<int>(error), static_cast<int>(chunk)));
    }
    return 0;
  }
  return 1;
}

int UsbTransport::SendCommandPacket(OsHandle pipe, uint32_t code, uint8_t length, const uint8_t* payload) {
  const CommandPacket packet = BuildCommandPacket(code, length, payload);
  return WritePipeChunked(pipe, packet.data(), static_cast<uint32_t>(packet.size()));
}

int UsbTransport::ReadReplyPacket(OsHandle pipe, uint32_t code, uint8_t length, uint8_t* out) {
  CommandPacket reply{};
  uint32_t read = 0;
  if (ports_.files.ReadFile(pipe, reply.data(), static_cast<uint32_t>(reply.size()), read) != 0) return 0;
  // The count actually read is passed on, so a short reply reaches the parser as it is, together
  // with the expected code and length.
  return ParseReplyPacket(reply.data(), read, code, length, out) ? 1 : 0;
}

int UsbTransport::QueryDeviceInfo(AppSettings& settings) {
  // Settings already marked valid are kept and the device is not asked.
  if (settings.settingsValid != 0) return 1;
  std::array<uint8_t, kCommandPayloadSize> payload{};
  {
    // Never between a frame's header and its data.
    std::lock_guard<std::mutex> lock(state_.sendLock);
    // Either early return leaves through the lock_guard, which releases the lock, and the settings
    // stay unchanged.
    if (SendCommandPacket(state_.outPipe, kCodeDeviceInfo, 0, nullptr) == 0) return 0;
    if (ReadReplyPacket(state_.inPipe, kCodeDeviceInfo, kCommandPayloadSize, payload.data()) == 0) return 0;
  }
  const DeviceInfo info = ParseDeviceInfo(payload);
  // Settings change only after the size passes: 480 by 800 is taken, while 0 or 5000 on either
  // side leaves every field as it was.
  if (!ValidDeviceSize(info.width, info.height)) return 0;
  settings.screenWidth = info.width;
  settings.screenHeight = info.height;
  settings.chipIndex = ChipClassForCode(info.chipCode, settings.chipIndex);
  settings.outputNotYuv = 0;
  return 1;
}

int UsbTransport::SendFrameToPipe(const uint8_t* data, int32_t width, int32_t height, int32_t length,
                                  int32_t format, OsHandle pipe) {
  // A negative length would make the data write read far past the frame buffer.
  if (length < 0) return -1;
  // Header and data go out under one lock, so a request from QueryDeviceInfo can't fall between
  // them.
  std::lock_guard<std::mutex> lock(state_.sendLock);
  const auto payload = FramePayload(format, width, height, length);
  if (SendCommandPacket(pipe, kCodeFrame, kCommandPayloadSize, payload.data()) == 0) return -1;
  // A length of 0 sends the header and then returns -1, because WritePipeChunked reports 0 for an
  // empty write.
  return WritePipeChunked(pipe, data, static_cast<uint32_t>(length)) != 0 ? 0 : -1;
}

// Passes this object, as DeviceCommandPipes, together with the file port.
int UsbTransport::SendDeviceCommand(uint8_t command) { return vexa::SendDeviceCommand(*this, ports_.files, command); }

OsHandle UsbTransport::OpenForCommand() {
  // Only missing pipes are opened; on failure capture is not paused and kInvalidHandle is
  // returned.
  if (OpenDevicePipes() == 0) return kInvalidHandle;
  capture_.PauseCapture();
  // Capture is paused and 10 ms pass before the out pipe is handed out.
  ports_.clock.Sleep(10);
  return state_.outPipe;
}

void UsbTransport::CloseAfterCommand(OsHandle outPipe) {
  // The pipe is removed as a stream target before both pipes close; the next OpenDevicePipes opens
  // fresh handles.
  capture_.RemoveStreamTarget(outPipe);
  CloseDevicePipes();
}

}  // namespace vexa
