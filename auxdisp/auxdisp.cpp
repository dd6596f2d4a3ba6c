// The miniport of the virtual display "Vexa Display". It owns no hardware: it
// only gives the video port an adapter for the display driver to attach to,
// so every callback answers at once and nothing is kept between calls.
#include "driver_entry.h"

namespace {

VP_STATUS FindAdapter(void*, void*, wchar_t*, VIDEO_PORT_CONFIG_INFO*, uint8_t*) { return kNoError; }

BOOLEAN Initialize(void*) { return kTrue; }

// The modes come from the display driver, so no request is answered with data.
BOOLEAN StartIO(void*, VIDEO_REQUEST_PACKET* request) {
  request->StatusBlock->Status = kNoError;
  request->StatusBlock->Information = 0;
  return kTrue;
}

BOOLEAN ResetHw(void*, uint32_t, uint32_t) { return kTrue; }

VP_STATUS SetPowerState(void*, uint32_t, VIDEO_POWER_MANAGEMENT*) { return kNoError; }

VP_STATUS GetPowerState(void*, uint32_t, VIDEO_POWER_MANAGEMENT*) { return kNoError; }

VP_STATUS GetVideoChildDescriptor(void*, VIDEO_CHILD_ENUM_INFO*, int32_t*, uint8_t*, uint32_t*, uint32_t*) {
  return kErrorNoMoreDevices;
}

// The full record first; video ports that predate it accept only its
// leading part, so they are offered the shorter forms in turn.
constexpr uint32_t kInitDataSizes[] = {sizeof(VIDEO_HW_INITIALIZATION_DATA), 80, 40};

}  // namespace

extern "C" NTSTATUS DriverEntry(void* DriverObject, void* RegistryPath) {
  VIDEO_HW_INITIALIZATION_DATA data;
  VideoPortZeroMemory(&data, sizeof(data));
  data.AdapterInterfaceType = kPnpBus;
  data.HwFindAdapter = FindAdapter;
  data.HwInitialize = Initialize;
  data.HwStartIO = StartIO;
  data.HwResetHw = ResetHw;
  data.HwSetPowerState = SetPowerState;
  data.HwGetPowerState = GetPowerState;
  data.HwGetVideoChildDescriptor = GetVideoChildDescriptor;

  uint32_t status = 0;
  for (const uint32_t size : kInitDataSizes) {
    data.HwInitDataSize = size;
    status = VideoPortInitialize(DriverObject, RegistryPath, &data, nullptr);
    if (status == kStatusSuccess) return kStatusSuccess;
  }
  return static_cast<NTSTATUS>(status);
}
