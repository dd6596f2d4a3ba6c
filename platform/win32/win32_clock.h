/*
 * Declares the Clock port backed by Windows sleep and performance-counter calls.
 */
#pragma once

#include "platform/clock.h"

namespace vexa::win32 {

class Win32Clock final : public Clock {
 public:
  void Sleep(uint32_t milliseconds) override;
  int64_t PerformanceCounter() override;
  int64_t PerformanceFrequency() override;
};

}  // namespace vexa::win32
