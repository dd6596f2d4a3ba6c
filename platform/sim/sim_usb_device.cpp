/*
 * Simulates the photo frame's firmware behind its two bulk pipes. Every host transfer takes the
 * mutex and checks through CheckPipe that the device is connected, in mini-monitor mode and in the
 * pipe's epoch. It then either proceeds or waits on the condition variable until it may go on, the
 * pipe dies or the deadline passes. Writes are served one at a time in ticket order and routed by
 * Receive. A 24-byte packet is an info query or a frame header, an 8-byte packet is a command, and
 * the writes after an accepted header are frame data. Replies queue for Read. Every personality
 * change or unplug bumps the epoch, which kills the open pipes.
 */
#include "platform/sim/sim_usb_device.h"

#include <algorithm>

#include "platform/little_endian.h"
#include "platform/os_handle.h"
#include "platform/sim/sim_frame_decoder.h"

namespace vexa::sim {
namespace {

constexpr uint32_t kPacketSize = 24;
constexpr uint32_t kCommandSize = 8;
constexpr uint32_t kErrorInvalidFunction = 1;

}  // namespace

SimUsbDevice::SimUsbDevice(SimUsbDeviceConfig config, const SimClock* clock)
    : config_(std::move(config)),
      clock_(clock),
      personality_(config_.startInMiniMonitor ? UsbPersonality::MiniMonitor : UsbPersonality::MassStorage) {}

// A dead pipe outranks a stall: a stalled device that is unplugged reports not connected.
uint32_t SimUsbDevice::CheckPipe(uint64_t epoch) const {
  if (!connected_ || epoch != epoch_ || CurrentPersonality() != UsbPersonality::MiniMonitor) {
    return kErrorDeviceNotConnected;
  }
  if (stalled_) return kErrorGenFailure;
  return 0;
}

template <class Blocked>
bool SimUsbDevice::WaitWhile(std::unique_lock<std::mutex>& lock, uint64_t epoch, Deadline deadline, Blocked blocked) {
  // waiting_ counts the transfers parked here, for WaitingTransfers.
  ++waiting_;
  // The wait also ends, returning true, once the pipe dies, so callers must check the pipe again.
  const bool done = changed_.wait_until(lock, deadline, [&] { return CheckPipe(epoch) != 0 || !blocked(); });
  --waiting_;
  return done;
}

uint32_t SimUsbDevice::Write(PipeEnd pipe, uint64_t epoch, const uint8_t* data, uint32_t size, Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (const uint32_t error = CheckPipe(epoch)) return error;
  if (pipe != PipeEnd::ToDevice) return kErrorInvalidFunction;
  // The pipe serves writes in the order they came, whichever thread made them.
  const uint64_t ticket = nextTicket_++;
  queued_.push_back(ticket);
  const auto waits = [&] {
    // A write waits while an earlier ticket is ahead, while reading is stopped, or, with frame
    // data held, while an accepted frame is still incomplete.
    return queued_.front() != ticket || stoppedReading_ || (holdFrameData_ && receivingFrame_);
  };
  const bool served = WaitWhile(lock, epoch, deadline, waits);
  // The ticket leaves the queue whether it was served or timed out, and the notify wakes the
  // writer whose turn it now is.
  std::erase(queued_, ticket);
  changed_.notify_all();
  if (!served) return kErrorSemTimeout;
  // The device may have been unplugged or switched during the wait.
  if (const uint32_t error = CheckPipe(epoch)) return error;
  writeSizes_.push_back(size);
  Receive(data, size);
  // Example: UnplugAfterWrites(3) lets the third write be received and then disconnects, so a
  // fourth write fails as not connected.
  if (writesBeforeUnplug_.has_value() && --*writesBeforeUnplug_ == 0) {
    writesBeforeUnplug_.reset();
    connected_ = false;
    ++epoch_;
  }
  changed_.notify_all();
  return 0;
}

uint32_t SimUsbDevice::Read(PipeEnd pipe, uint64_t epoch, uint8_t* data, uint32_t size, uint32_t& read,
                            Deadline deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  read = 0;
  if (const uint32_t error = CheckPipe(epoch)) return error;
  if (pipe != PipeEnd::FromDevice) return kErrorInvalidFunction;
  // The firmware has nothing to say: the read waits for it.
  if (!WaitWhile(lock, epoch, deadline, [&] { return replies_.empty(); })) return kErrorSemTimeout;
  if (const uint32_t error = CheckPipe(epoch)) return error;
  const std::vector<uint8_t> reply = std::move(replies_.front());
  replies_.pop_front();
  // Reply bytes beyond size are dropped: a 24-byte reply read into 16 bytes gives 16, and the rest
  // is lost.
  read = static_cast<uint32_t>(std::min<size_t>(size, reply.size()));
  std::copy_n(reply.begin(), read, data);
  return 0;
}

void SimUsbDevice::Receive(const uint8_t* data, uint32_t size) {
  // While a frame is in progress, every write counts as frame data, whatever its size.
  if (receivingFrame_) {
    ReceiveFrameData(data, size);
  } else if (size == kPacketSize) {
    packets_.emplace_back(data, data + size);
    ReceivePacket(data);
  } else if (size == kCommandSize && data[0] == 0x40) {
    packets_.emplace_back(data, data + size);
    ReceiveCommand(data[1]);
  } else {
    ++strayWrites_;
  }
}

void SimUsbDevice::ReceivePacket(const uint8_t* packet) {
  const uint32_t code = LoadLe32(packet);
  const uint8_t direction = packet[4];
  const uint8_t length = packet[5];
  // The info query is code 1, direction 0 and length 0; the rest of its packet is ignored.
  if (code == 1 && direction == 0 && length == 0) {
    QueueInfoReply();
    return;
  }
  // Bytes 8 to 23 hold four little-endian 32-bit fields: format, width, height and length.
  FrameHeader header{static_cast<int32_t>(LoadLe32(packet + 8)), static_cast<int32_t>(LoadLe32(packet + 12)),
                     static_cast<int32_t>(LoadLe32(packet + 16)), static_cast<int32_t>(LoadLe32(packet + 20))};
  const int64_t required = RequiredFrameLength(header.format, header.width, header.height);
  const bool shape = code == 2 && direction == 0 && length == 16 && required >= 0;
  const bool screenSized = header.width == config_.width && header.height == config_.height;
  // A negative required length rejects the header. Zero accepts any positive length; otherwise
  // length must equal it exactly.
  const bool lengthFits = header.length > 0 && (required == 0 || header.length == required);
  if (!shape || !screenSized || !lengthFits) {
    ++badHeaders_;
    return;
  }
  // An accepted header starts a new frame and discards any earlier partial data.
  header_ = header;
  frameData_.clear();
  receivingFrame_ = true;
}

void SimUsbDevice::ReceiveFrameData(const uint8_t* data, uint32_t size) {
  const size_t remaining = static_cast<size_t>(header_->length) - frameData_.size();
  // Example: with length 1000 and 900 bytes received, a 200-byte write counts a bad frame and ends
  // reception without keeping those bytes.
  if (size > remaining) {
    ++badFrames_;
    receivingFrame_ = false;
    return;
  }
  frameData_.insert(frameData_.end(), data, data + size);
  if (frameData_.size() < static_cast<size_t>(header_->length)) return;
  receivingFrame_ = false;
  std::vector<uint8_t> picture;
  // Only a frame that decodes replaces the picture; a failed decode keeps the previous one.
  if (DecodeFrame(header_->format, header_->width, header_->height, frameData_.data(), frameData_.size(), picture)) {
    picture_ = std::move(picture);
    ++framesShown_;
  } else {
    ++badFrames_;
  }
}

void SimUsbDevice::ReceiveCommand(uint8_t command) {
  commands_.push_back(command);
  // 0x50 switches to mass storage, which bumps the epoch and kills the pipe the command came on.
  if (command == 0x50) ChangePersonality(UsbPersonality::MassStorage);
}

void SimUsbDevice::QueueInfoReply() {
  // Injected replies go out first, one per info query, and no reply fault applies to them.
  if (!injectedReplies_.empty()) {
    replies_.push_back(std::move(injectedReplies_.front()));
    injectedReplies_.pop_front();
    return;
  }
  // The built reply carries code 1, direction 1, length 16, then width, height and chip code;
  // bytes 16 to 19 stay zero.
  std::vector<uint8_t> reply(kPacketSize, 0);
  StoreLe32(reply.data(), 1);
  reply[4] = 1;
  reply[5] = 16;
  StoreLe32(reply.data() + 8, static_cast<uint32_t>(config_.width));
  StoreLe32(reply.data() + 12, static_cast<uint32_t>(config_.height));
  StoreLe32(reply.data() + 20, config_.chipCode);
  switch (replyFault_) {
    case ReplyFault::None:
      break;
    case ReplyFault::Missing:
      // Nothing is queued, so the next Read waits until its deadline.
      return;
    case ReplyFault::Short:
      // The reply is one byte short: 23 bytes.
      reply.pop_back();
      break;
    case ReplyFault::Garbled:
      for (uint8_t& byte : reply) byte ^= 0xA5;
      break;
  }
  replies_.push_back(std::move(reply));
}

UsbPersonality SimUsbDevice::CurrentPersonality() const {
  // The arrival is computed, not stored: personality_ stays Switching, and no second epoch bump
  // happens when the bulk device appears. Without a due time the device stays Switching; without a
  // clock it arrives as soon as a due time is set.
  if (personality_ == UsbPersonality::Switching && bulkDueAt_.has_value() &&
      (clock_ == nullptr || clock_->NowMilliseconds() >= *bulkDueAt_)) {
    return UsbPersonality::MiniMonitor;
  }
  return personality_;
}

void SimUsbDevice::ChangePersonality(UsbPersonality personality) {
  personality_ = personality;
  bulkDueAt_.reset();
  ++epoch_;
  // Pending replies and a partial frame are dropped so nothing crosses into the new personality.
  replies_.clear();
  receivingFrame_ = false;
}

bool SimUsbDevice::PresentsInterface() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_ && CurrentPersonality() == UsbPersonality::MiniMonitor;
}

uint64_t SimUsbDevice::Epoch() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return epoch_;
}

UsbPersonality SimUsbDevice::Personality() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CurrentPersonality();
}

bool SimUsbDevice::DiskPresent() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_ && CurrentPersonality() == UsbPersonality::MassStorage;
}

void SimUsbDevice::SwitchToMiniMonitor() {
  std::lock_guard<std::mutex> lock(mutex_);
  ChangePersonality(UsbPersonality::MiniMonitor);
  changed_.notify_all();
}

void SimUsbDevice::ReceiveSwitchCommand() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The command only acts on the disk; in any other personality it is ignored.
  if (CurrentPersonality() != UsbPersonality::MassStorage) return;
  ChangePersonality(UsbPersonality::Switching);
  if (config_.bulkAppearsAfterMs.has_value()) {
    // Example: with the clock at 10000 ms and a delay of 1500, the bulk device appears at 11500.
    bulkDueAt_ = (clock_ != nullptr ? clock_->NowMilliseconds() : 0) + *config_.bulkAppearsAfterMs;
  }
}

void SimUsbDevice::Unplug() {
  std::lock_guard<std::mutex> lock(mutex_);
  connected_ = false;
  // The new epoch kills pipes already open; waiting transfers wake and fail as not connected.
  ++epoch_;
  changed_.notify_all();
}

void SimUsbDevice::UnplugAfterWrites(uint32_t writes) {
  std::lock_guard<std::mutex> lock(mutex_);
  writesBeforeUnplug_ = writes;
}

void SimUsbDevice::SetStall(bool stalled) {
  std::lock_guard<std::mutex> lock(mutex_);
  stalled_ = stalled;
}

void SimUsbDevice::StopReading(bool stopped) {
  std::lock_guard<std::mutex> lock(mutex_);
  stoppedReading_ = stopped;
  // Waiting writes are woken to check their condition again.
  changed_.notify_all();
}

void SimUsbDevice::HoldFrameData(bool held) {
  std::lock_guard<std::mutex> lock(mutex_);
  holdFrameData_ = held;
  changed_.notify_all();
}

void SimUsbDevice::SetReplyFault(ReplyFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  replyFault_ = fault;
}

void SimUsbDevice::InjectReply(std::vector<uint8_t> reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  injectedReplies_.push_back(std::move(reply));
}

}  // namespace vexa::sim
