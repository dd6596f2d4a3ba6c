/*
 * Declares the records, callback types and two imports the miniport uses to register with the
 * video port. DriverEntry clears a VIDEO_HW_INITIALIZATION_DATA with VideoPortZeroMemory, stores
 * its callbacks in it and hands it to VideoPortInitialize, after which the port calls those
 * callbacks with the request, power and child records declared here. The static_asserts at the end
 * pin the size and offsets of every record the kernel reads, so a field moved or retyped stops the
 * build.
 */
#pragma once

// The part of the video port driver's interface the miniport uses, laid out as
// the x64 kernel expects it. Fixed-width types stand in for ULONG, LONG and
// BOOLEAN so the same records hold on a 64-bit host, where the miniport's
// source is tested against a fake video port.

#include <stddef.h>
#include <stdint.h>

extern "C" {

using NTSTATUS = int32_t;
using VP_STATUS = int32_t;
using BOOLEAN = uint8_t;

// Both success values are zero, but kStatusSuccess is what DriverEntry returns and compares
// VideoPortInitialize's result with, while kNoError is what the callbacks return and store in a
// request's status block.
inline constexpr NTSTATUS kStatusSuccess = 0;
inline constexpr VP_STATUS kNoError = 0;
// The child-descriptor callback in auxdisp.cpp returns this on every call.
inline constexpr VP_STATUS kErrorNoMoreDevices = 1248;
// BOOLEAN callbacks return this one value for true; zero is false.
inline constexpr BOOLEAN kTrue = 1;
inline constexpr int32_t kPnpBus = 15;  // INTERFACE_TYPE PNPBus

// Records the miniport receives but never looks into.
struct VIDEO_PORT_CONFIG_INFO;
// Declared only, so these two can be used only through pointers, and any sizeof or member access
// on them fails to compile.
struct VIDEO_ACCESS_RANGE;

// The pointer member of the union widens it to 8 bytes on x64, which puts Information at offset 8
// and the whole record at 16, as asserted below.
struct STATUS_BLOCK {
  union {
    VP_STATUS Status;
    void* Pointer;
  };
  // Pointer-wide, so it has the same size as the kernel's count of bytes returned; StartIO sets it
  // to 0 because no request returns data.
  uintptr_t Information;
};

// Each 32-bit field that precedes a pointer is followed by 4 bytes of padding, which gives offsets
// 0, 8, 16, 24, 32 and 40. The last field is padded out to the pointer alignment, so the record is
// 48 bytes.
struct VIDEO_REQUEST_PACKET {
  uint32_t IoControlCode;
  STATUS_BLOCK* StatusBlock;
  void* InputBuffer;
  uint32_t InputBufferLength;
  void* OutputBuffer;
  uint32_t OutputBufferLength;
};

// Three 32-bit fields with no padding: 12 bytes, PowerState at 8.
struct VIDEO_POWER_MANAGEMENT {
  uint32_t Length;
  uint32_t DPMSVersion;
  uint32_t PowerState;
};

// The three 32-bit fields take 12 bytes. The pointer is aligned up to 16, so the record is 24
// bytes.
struct VIDEO_CHILD_ENUM_INFO {
  uint32_t Size;
  uint32_t ChildIndex;
  uint32_t ACPIHwId;
  void* ChildHwDeviceExtension;
};

using PVIDEO_HW_FIND_ADAPTER = VP_STATUS (*)(void* HwDeviceExtension, void* HwContext, wchar_t* ArgumentString,
                                             VIDEO_PORT_CONFIG_INFO* ConfigInfo, uint8_t* Again);
using PVIDEO_HW_INITIALIZE = BOOLEAN (*)(void* HwDeviceExtension);
using PVIDEO_HW_INTERRUPT = BOOLEAN (*)(void* HwDeviceExtension);
using PVIDEO_HW_START_IO = BOOLEAN (*)(void* HwDeviceExtension, VIDEO_REQUEST_PACKET* RequestPacket);
using PVIDEO_HW_RESET_HW = BOOLEAN (*)(void* HwDeviceExtension, uint32_t Columns, uint32_t Rows);
using PVIDEO_HW_TIMER = void (*)(void* HwDeviceExtension);
using PVIDEO_HW_START_DMA = BOOLEAN (*)(void* HwDeviceExtension, void* Dma);
using PVIDEO_HW_POWER_SET = VP_STATUS (*)(void* HwDeviceExtension, uint32_t HwId,
                                          VIDEO_POWER_MANAGEMENT* VideoPowerControl);
using PVIDEO_HW_POWER_GET = PVIDEO_HW_POWER_SET;
// The child type is an enumeration the video port passes by address.
using PVIDEO_HW_GET_CHILD_DESCRIPTOR = VP_STATUS (*)(void* HwDeviceExtension, VIDEO_CHILD_ENUM_INFO* ChildEnumInfo,
                                                     int32_t* VideoChildType, uint8_t* pChildDescriptor, uint32_t* UId,
                                                     uint32_t* pUnused);
using PVIDEO_HW_QUERY_INTERFACE = VP_STATUS (*)(void* HwDeviceExtension, void* QueryInterface);
using PVIDEO_HW_LEGACYRESOURCES = void (*)(uint32_t VendorId, uint32_t DeviceId,
                                           VIDEO_ACCESS_RANGE** LegacyResourceList, uint32_t* LegacyResourceCount);

// DriverEntry fills this record and passes its address to VideoPortInitialize on each attempt,
// changing only HwInitDataSize between attempts.
struct VIDEO_HW_INITIALIZATION_DATA {
  // The count of leading bytes the port may read. From the offsets asserted below, a size of 40
  // ends just after HwStartIO and 80 just after HwSetPowerState.
  uint32_t HwInitDataSize;
  int32_t AdapterInterfaceType;
  PVIDEO_HW_FIND_ADAPTER HwFindAdapter;
  PVIDEO_HW_INITIALIZE HwInitialize;
  PVIDEO_HW_INTERRUPT HwInterrupt;
  PVIDEO_HW_START_IO HwStartIO;
  // VideoPortZeroMemory leaves this at zero, and no callback in auxdisp.cpp reads the extension
  // pointer it receives.
  uint32_t HwDeviceExtensionSize;
  uint32_t StartingDeviceNumber;
  PVIDEO_HW_RESET_HW HwResetHw;
  PVIDEO_HW_TIMER HwTimer;
  PVIDEO_HW_START_DMA HwStartDma;
  PVIDEO_HW_POWER_SET HwSetPowerState;
  PVIDEO_HW_POWER_GET HwGetPowerState;
  PVIDEO_HW_GET_CHILD_DESCRIPTOR HwGetVideoChildDescriptor;
  PVIDEO_HW_QUERY_INTERFACE HwQueryInterface;
  uint32_t HwChildDeviceExtensionSize;
  VIDEO_ACCESS_RANGE* HwLegacyResourceList;
  uint32_t HwLegacyResourceCount;
  PVIDEO_HW_LEGACYRESOURCES HwGetLegacyResources;
  // One byte at 136 is followed by 3 bytes of padding, so Reserved falls at 140 and the record
  // ends at 144, already a multiple of 8.
  BOOLEAN AllowEarlyEnumeration;
  uint32_t Reserved;
};

// Exported by VIDEOPRT.SYS. The miniport passes its DriverEntry arguments on
// unchanged, so they stay opaque here.
uint32_t VideoPortInitialize(void* Argument1, void* Argument2, VIDEO_HW_INITIALIZATION_DATA* HwInitializationData,
                             void* HwContext);
// DriverEntry calls this before setting any field, so every callback it doesn't set is null and
// every count and size is zero.
void VideoPortZeroMemory(void* Destination, uint32_t Length);

}  // extern "C"

// The video port reads these records at these offsets; a different layout
// would be read as garbage by the kernel, not rejected.
static_assert(sizeof(void*) == 8, "the records are laid out for x64");
// 8 bytes for the union plus 8 for Information.
static_assert(sizeof(STATUS_BLOCK) == 16);
static_assert(offsetof(STATUS_BLOCK, Status) == 0);
static_assert(offsetof(STATUS_BLOCK, Information) == 8);

// With pointers at 8, 16 and 32, the three 32-bit fields each carry 4 bytes of padding.
static_assert(sizeof(VIDEO_REQUEST_PACKET) == 48);
static_assert(offsetof(VIDEO_REQUEST_PACKET, IoControlCode) == 0);
static_assert(offsetof(VIDEO_REQUEST_PACKET, StatusBlock) == 8);
static_assert(offsetof(VIDEO_REQUEST_PACKET, InputBuffer) == 16);
static_assert(offsetof(VIDEO_REQUEST_PACKET, InputBufferLength) == 24);
static_assert(offsetof(VIDEO_REQUEST_PACKET, OutputBuffer) == 32);
static_assert(offsetof(VIDEO_REQUEST_PACKET, OutputBufferLength) == 40);

static_assert(sizeof(VIDEO_POWER_MANAGEMENT) == 12);
static_assert(offsetof(VIDEO_POWER_MANAGEMENT, PowerState) == 8);

static_assert(sizeof(VIDEO_CHILD_ENUM_INFO) == 24);
static_assert(offsetof(VIDEO_CHILD_ENUM_INFO, ChildIndex) == 4);
static_assert(offsetof(VIDEO_CHILD_ENUM_INFO, ChildHwDeviceExtension) == 16);

// 140 for Reserved's offset plus 4 for Reserved itself.
static_assert(sizeof(VIDEO_HW_INITIALIZATION_DATA) == 144);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwInitDataSize) == 0);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, AdapterInterfaceType) == 4);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwFindAdapter) == 8);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwInitialize) == 16);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwInterrupt) == 24);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwStartIO) == 32);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwDeviceExtensionSize) == 40);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, StartingDeviceNumber) == 44);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwResetHw) == 48);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwTimer) == 56);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwStartDma) == 64);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwSetPowerState) == 72);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwGetPowerState) == 80);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwGetVideoChildDescriptor) == 88);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwQueryInterface) == 96);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwChildDeviceExtensionSize) == 104);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwLegacyResourceList) == 112);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwLegacyResourceCount) == 120);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, HwGetLegacyResources) == 128);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, AllowEarlyEnumeration) == 136);
static_assert(offsetof(VIDEO_HW_INITIALIZATION_DATA, Reserved) == 140);
