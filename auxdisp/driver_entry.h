#pragma once

#include "video_port.h"

// The image's entry point: the kernel calls it once when it loads the driver.
extern "C" NTSTATUS DriverEntry(void* DriverObject, void* RegistryPath);

using PDRIVER_ENTRY = NTSTATUS (*)(void* DriverObject, void* RegistryPath);
