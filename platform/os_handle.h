#pragma once

#include <cstdint>

namespace vexa {

// Handles the ports give out (files, pipes, mappings) are opaque integers so
// the core can keep them in plain fields and compare them, as it would the
// operating system's own handles.
using OsHandle = std::intptr_t;
inline constexpr OsHandle kInvalidHandle = -1;

// Windows error codes the core and the backends agree on.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorGenFailure = 31;
inline constexpr uint32_t kErrorSemTimeout = 121;
inline constexpr uint32_t kErrorBusy = 170;
inline constexpr uint32_t kErrorFilenameExcedRange = 206;
inline constexpr uint32_t kErrorNoMoreItems = 259;
inline constexpr uint32_t kErrorDeviceNotConnected = 1167;

}  // namespace vexa
