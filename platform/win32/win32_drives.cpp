/*
 * Lists drive letters, opens drives and sends SCSI pass-through requests to them through
 * DeviceIoControl. LayOutScsiRequest builds the request block for this build's pointer size, and
 * ReadScsiReply reads it back after the call, so the layout must match the system's
 * SCSI_PASS_THROUGH_DIRECT, which the static checks hold.
 */
#include "platform/win32/win32_drives.h"

// clang-format off
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>
// clang-format on

#include <cstddef>

#include "platform/scsi_pass_through.h"
#include "platform/win32/win32_handle.h"

namespace vexa::win32 {
namespace {

// The request block is laid out by hand for the process's own bitness; these
// are the places the system's own structure has in this build.
constexpr bool kWide = sizeof(void*) == 8;
static_assert(IOCTL_SCSI_PASS_THROUGH_DIRECT == kIoctlScsiPassThroughDirect);
// A 64-bit build puts DataBuffer at 24, after four bytes of padding that follow TimeOutValue at
// 16; a 32-bit build puts it at 20.
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == (kWide ? 56 : 44));
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataTransferLength) == 12);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, TimeOutValue) == 16);
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, DataBuffer) == (kWide ? 24 : 20));
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, SenseInfoOffset) == (kWide ? 32 : 24));
static_assert(offsetof(SCSI_PASS_THROUGH_DIRECT, Cdb) == (kWide ? 36 : 28));
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT::Cdb) == kScsiCdbSize);

}  // namespace

uint32_t Win32Drives::LogicalDrives() { return ::GetLogicalDrives(); }

uint32_t Win32Drives::DriveType(const char* rootPath) { return ::GetDriveTypeA(rootPath); }

OsHandle Win32Drives::OpenDrive(const char* devicePath) {
  HANDLE drive = ::CreateFileA(devicePath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  // Read and write access with shared modes lets others keep the drive open too; a failure becomes
  // kInvalidHandle.
  return drive == INVALID_HANDLE_VALUE ? kInvalidHandle : ToOsHandle(drive);
}

bool Win32Drives::PassThroughDirect(OsHandle drive, const ScsiRequest& request, ScsiReply& reply) {
  ScsiRequestBuffer buffer =
      LayOutScsiRequest(request, sizeof(void*), reinterpret_cast<uintptr_t>(request.dataBuffer));
  DWORD returned = 0;
  const BOOL ok = ::DeviceIoControl(ToHandle(drive), IOCTL_SCSI_PASS_THROUGH_DIRECT, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &returned, nullptr);
  // The reply is read even when the call fails, so the caller sees whatever status the block
  // holds.
  reply = ReadScsiReply(buffer, sizeof(void*));
  return ok != FALSE;
}

void Win32Drives::CloseDrive(OsHandle drive) { ::CloseHandle(ToHandle(drive)); }

}  // namespace vexa::win32
