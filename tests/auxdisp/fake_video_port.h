#pragma once

#include <cstdint>
#include <vector>

#include "video_port.h"

// A video port that answers registrations from a script and remembers what
// the miniport handed it. VIDEOPRT.SYS's functions carry no context (the
// miniport passes none), so the fake in use is the one most recently
// constructed and still alive; Initialize and ZeroMemory reach it from there.
class FakeVideoPort {
 public:
  struct Registration {
    void* argument1;
    void* argument2;
    void* hwContext;
    const void* recordAddress;
    VIDEO_HW_INITIALIZATION_DATA record;
  };
  struct Zeroing {
    const void* destination;
    uint32_t length;
    // Registrations seen before this call: zeroing belongs before the first.
    size_t registrationsBefore;
  };

  // Each registration gets the next answer; once they run out, a failure.
  explicit FakeVideoPort(std::vector<uint32_t> answers);
  ~FakeVideoPort();
  FakeVideoPort(const FakeVideoPort&) = delete;
  FakeVideoPort& operator=(const FakeVideoPort&) = delete;

  const std::vector<Registration>& Registrations() const { return registrations_; }
  const std::vector<Zeroing>& Zeroings() const { return zeroings_; }

  // The video port's two exports, with the same signatures.
  static uint32_t FakeInitialize(void* argument1, void* argument2, VIDEO_HW_INITIALIZATION_DATA* record,
                                 void* hwContext);
  static void FakeZeroMemory(void* destination, uint32_t length);

  static constexpr uint32_t kAnswersExhausted = 0xC0000001;  // STATUS_UNSUCCESSFUL

 private:
  std::vector<uint32_t> answers_;
  std::vector<Registration> registrations_;
  std::vector<Zeroing> zeroings_;
  FakeVideoPort* previous_;
};
