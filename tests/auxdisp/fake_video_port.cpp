/*
 * Runs the scripted video port: each new fake becomes the active one and remembers the one it
 * replaced in previous_, so nested fakes unwind in order. The two static exports, which get no
 * context, record the calls they receive into whichever fake is active.
 */
#include "fake_video_port.h"

#include <cstring>
#include <utility>

namespace {

// The only way back from a context-free export to its fake.
FakeVideoPort* active = nullptr;

}  // namespace

FakeVideoPort::FakeVideoPort(std::vector<uint32_t> answers) : answers_(std::move(answers)), previous_(active) {
  active = this;
}

FakeVideoPort::~FakeVideoPort() { active = previous_; }

uint32_t FakeVideoPort::FakeInitialize(void* argument1, void* argument2, VIDEO_HW_INITIALIZATION_DATA* record,
                                       void* hwContext) {
  FakeVideoPort& port = *active;
  Registration registration{argument1, argument2, hwContext, record, {}};
  std::memcpy(&registration.record, record, sizeof(registration.record));
  // The count before push_back is this registration's position, so with answers {A, 0} the calls
  // get A, then 0, then kAnswersExhausted. The record is copied, so later writes by the miniport
  // into the same buffer do not change what was recorded.
  const size_t index = port.registrations_.size();
  port.registrations_.push_back(registration);
  return index < port.answers_.size() ? port.answers_[index] : kAnswersExhausted;
}

void FakeVideoPort::FakeZeroMemory(void* destination, uint32_t length) {
  FakeVideoPort& port = *active;
  // The count is taken before the memset, so a zeroing made before any registration records 0.
  port.zeroings_.push_back({destination, length, port.registrations_.size()});
  std::memset(destination, 0, length);
}
