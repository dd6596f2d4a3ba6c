// The device's answer to the info query is outside input: any bytes the pipe
// hands back must leave the settings either untouched or sane.
#include <cstdlib>
#include <cstring>

#include "engine/usb_transport.h"

namespace {

using namespace vexa;

// Serves the fuzz input as the device's reply. OpenDevice always fails, writes report every byte
// as taken, and each read copies the first bytes of the input, up to the size asked, the same ones
// every time.
class ReplyPipe final : public DeviceFiles, public DeviceInterfaces {
 public:
  ReplyPipe(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t OpenDevice(const char*, OsHandle& handle) override {
    handle = kInvalidHandle;
    return kErrorFileNotFound;
  }
  uint32_t WriteFile(OsHandle, const uint8_t*, uint32_t size, uint32_t& written) override {
    written = size;
    return 0;
  }
  uint32_t ReadFile(OsHandle, uint8_t* data, uint32_t size, uint32_t& read) override {
    read = static_cast<uint32_t>(size_ < size ? size_ : size);
    std::memcpy(data, data_, read);
    return 0;
  }
  void CloseHandle(OsHandle) override {}
  std::unique_ptr<DeviceInterfaceList> PresentInterfaces(const Guid&) override { return nullptr; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Output and waits do nothing; a frequency of 1 keeps counter divisions from dividing by zero.
class Silent final : public Console, public DebugOutput, public Clock, public CaptureControl {
 public:
  void Write(std::string_view) override {}
  void Output(std::string_view) override {}
  void Sleep(uint32_t) override {}
  int64_t PerformanceCounter() override { return 0; }
  int64_t PerformanceFrequency() override { return 1; }
  int PauseCapture() override { return 0; }
  int RemoveStreamTarget(OsHandle) override { return 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReplyPipe pipe(data, size);
  Silent silent;
  CaptureState state;
  // The pipes get handles directly, since OpenDevice never succeeds.
  state.inPipe = 1;
  state.outPipe = 2;
  UsbTransport transport({pipe, pipe, silent, silent, silent}, state, silent);
  AppSettings settings;
  // Set to a valid chip first, so a value outside 0 to 2 afterwards can only come from the query.
  settings.chipIndex = 1;
  if (transport.QueryDeviceInfo(settings) == 1) {
    const bool sane = settings.screenWidth > 0 && settings.screenWidth <= kMaxDeviceSide && settings.screenHeight > 0 &&
                      settings.screenHeight <= kMaxDeviceSide && settings.chipIndex >= 0 && settings.chipIndex <= 2;
    // abort is how a reply that leaves the settings out of range is reported to the fuzzer.
    if (!sane) std::abort();
  }
  return 0;
}
