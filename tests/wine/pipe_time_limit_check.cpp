// The pipe time limit of the device files over the real Windows API: a named
// pipe whose other end never reads or never writes stands in for a device
// that stops taking frames or never answers. Each transfer must come back
// with ERROR_SEM_TIMEOUT after the limit instead of holding the caller.
#include <windows.h>

#include <string>
#include <vector>

#include "check_list.h"
#include "platform/win32/win32_usb_device.h"

namespace {

using namespace vexa;

constexpr char kPipeName[] = "\\\\.\\pipe\\vexa-pipe-time-limit";

}  // namespace

int main() {
  CheckList checks;
  // A buffer of one byte each way: a larger write can't complete until the
  // other end reads.
  HANDLE server = ::CreateNamedPipeA(kPipeName, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1, 1, 0, nullptr);
  checks.Check(server != INVALID_HANDLE_VALUE, "the stand-in device's pipe is created");
  if (server == INVALID_HANDLE_VALUE) return checks.Finish();

  win32::Win32DeviceFiles files;
  OsHandle pipe = kInvalidHandle;
  checks.Check(files.OpenDevice(kPipeName, pipe) == 0, "the pipe opens as a device file");
  if (pipe != kInvalidHandle) {
    const std::vector<uint8_t> frame(65536, 0x5A);
    uint32_t written = 0;
    const DWORD writeStart = ::GetTickCount();
    const uint32_t writeError = files.WriteFile(pipe, frame.data(), static_cast<uint32_t>(frame.size()), written);
    const DWORD writeTook = ::GetTickCount() - writeStart;
    checks.Check(writeError == kErrorSemTimeout, "a write nobody reads fails with ERROR_SEM_TIMEOUT (got " +
                                                     std::to_string(writeError) + ")");
    checks.Check(writeTook + 100 >= kPipeTransferLimitMilliseconds && writeTook < 3 * kPipeTransferLimitMilliseconds,
                 "it gave up after the limit (" + std::to_string(writeTook) + " ms)");

    uint8_t reply[24];
    uint32_t read = 0;
    const DWORD readStart = ::GetTickCount();
    const uint32_t readError = files.ReadFile(pipe, reply, sizeof(reply), read);
    const DWORD readTook = ::GetTickCount() - readStart;
    checks.Check(readError == kErrorSemTimeout && read == 0,
                 "a read nobody answers fails with ERROR_SEM_TIMEOUT (got " + std::to_string(readError) + ")");
    checks.Check(readTook < 3 * kPipeTransferLimitMilliseconds, "within the limit (" + std::to_string(readTook) + " ms)");

    // A transfer the other end takes completes as before.
    const char hello[] = "hi";
    DWORD count = 0;
    ::WriteFile(server, hello, 1, &count, nullptr);
    checks.Check(files.ReadFile(pipe, reply, 1, read) == 0 && read == 1 && reply[0] == 'h',
                 "a read the other end answers completes");
    files.CloseHandle(pipe);
  }
  ::CloseHandle(server);
  return checks.Finish();
}
