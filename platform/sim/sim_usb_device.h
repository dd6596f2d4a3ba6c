#pragma once

#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "platform/usb_device.h"

namespace vexa::sim {

// The class of the interface the device's bulk driver registers.
inline constexpr Guid kBulkInterfaceClass{0x88D915CF, 0x5790, 0x421B, {0xBF, 0xCC, 0x21, 0xBB, 0x7A, 0xB9, 0xCE, 0x87}};

struct SimUsbDeviceConfig {
  int32_t width = 800;
  int32_t height = 480;
  uint32_t chipCode = 0;
  std::string interfacePath = "\\\\?\\usb#vid_1de1&pid_5501#5&2c1f0a3b&0&1#{88d915cf-5790-421b-bfcc-21bb7ab9ce87}";
  bool interfaceOpens = true;  // false: the interface is listed but refuses to open
  bool startInMiniMonitor = true;
  // After the switch command on its disk, the bulk device appears this long
  // later; nullopt: never.
  std::optional<uint32_t> bulkAppearsAfterMs = 1500;
  // The drive letter of its disk in mass-storage mode.
  char diskLetter = 'E';
  // The disk's answer to the identity query.
  std::string diskIdentity = "1de1:1101";
  // The instance name Windows gives the bulk device (its serial number).
  std::string serialNumber = "00000000000000000000000000000000";
};

// Switching: off the bus between the switch command and the bulk device's arrival.
enum class UsbPersonality { MassStorage, Switching, MiniMonitor };
enum class PipeEnd { FromDevice, ToDevice };  // "PIPE00", "PIPE01"
enum class ReplyFault { None, Missing, Short, Garbled };

struct FrameHeader {
  int32_t format = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t length = 0;
};

// The photo frame's firmware as the host sees it over the two bulk pipes:
// it answers the info query, checks every frame header, decodes frames onto
// its screen and takes the device commands. Thread-safe: frames arrive on
// the capture thread while commands come from the dialog's thread.
class SimUsbDevice {
 public:
  // The clock times the switch to mini-monitor; without one the bulk device
  // appears at once.
  explicit SimUsbDevice(SimUsbDeviceConfig config = {}, const SimClock* clock = nullptr);

  // Host side. `epoch` is the one the pipe was opened in; pipes of an older
  // epoch (before an unplug or a personality change) are dead. A transfer
  // the device does not take (it stopped reading, or has no reply) waits,
  // as on a real pipe, until it can go on or `deadline` passes, when it is
  // cancelled with ERROR_SEM_TIMEOUT.
  using Deadline = std::chrono::steady_clock::time_point;
  uint32_t Write(PipeEnd pipe, uint64_t epoch, const uint8_t* data, uint32_t size, Deadline deadline);
  uint32_t Read(PipeEnd pipe, uint64_t epoch, uint8_t* data, uint32_t size, uint32_t& read, Deadline deadline);
  bool PresentsInterface() const;
  uint64_t Epoch() const;
  const SimUsbDeviceConfig& Config() const { return config_; }

  UsbPersonality Personality() const;
  bool DiskPresent() const;
  void SwitchToMiniMonitor();
  // The vendor switch command on the disk: the disk goes, the bulk device
  // follows after the configured delay.
  void ReceiveSwitchCommand();

  // Faults.
  void Unplug();
  void UnplugAfterWrites(uint32_t writes);
  void SetStall(bool stalled);
  // The firmware stops taking writes (all of them, or only frame data after
  // a header) until told false.
  void StopReading(bool stopped);
  void HoldFrameData(bool held);
  // Transfers waiting for the device right now.
  uint32_t WaitingTransfers() const { return Snapshot(waiting_); }
  void SetReplyFault(ReplyFault fault);
  void InjectReply(std::vector<uint8_t> reply);

  // What the firmware saw.
  std::vector<uint32_t> WriteSizes() const { return Snapshot(writeSizes_); }
  std::vector<std::vector<uint8_t>> Packets() const { return Snapshot(packets_); }  // 24- and 8-byte packets
  std::vector<uint8_t> Commands() const { return Snapshot(commands_); }
  uint32_t FramesShown() const { return Snapshot(framesShown_); }
  uint32_t BadHeaders() const { return Snapshot(badHeaders_); }
  uint32_t BadFrames() const { return Snapshot(badFrames_); }
  uint32_t StrayWrites() const { return Snapshot(strayWrites_); }
  std::optional<FrameHeader> LastHeader() const { return Snapshot(header_); }
  std::vector<uint8_t> Picture() const { return Snapshot(picture_); }  // blue, green, red per pixel

 private:
  template <class T>
  T Snapshot(const T& field) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return field;
  }
  uint32_t CheckPipe(uint64_t epoch) const;
  // The personality now, with a due arrival of the bulk device taken in; the caller holds mutex_.
  UsbPersonality CurrentPersonality() const;
  // Waits (the lock released) while `blocked` holds for a live pipe; false
  // when the deadline passed first.
  template <class Blocked>
  bool WaitWhile(std::unique_lock<std::mutex>& lock, uint64_t epoch, Deadline deadline, Blocked blocked);
  void Receive(const uint8_t* data, uint32_t size);
  void ReceivePacket(const uint8_t* packet);
  void ReceiveFrameData(const uint8_t* data, uint32_t size);
  void ReceiveCommand(uint8_t command);
  void QueueInfoReply();
  void ChangePersonality(UsbPersonality personality);

  const SimUsbDeviceConfig config_;
  const SimClock* clock_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stoppedReading_ = false;
  bool holdFrameData_ = false;
  uint32_t waiting_ = 0;
  std::deque<uint64_t> queued_;  // writes waiting for the pipe, first come first
  uint64_t nextTicket_ = 0;
  UsbPersonality personality_;
  std::optional<uint64_t> bulkDueAt_;
  bool connected_ = true;
  bool stalled_ = false;
  uint64_t epoch_ = 1;
  std::optional<uint32_t> writesBeforeUnplug_;
  ReplyFault replyFault_ = ReplyFault::None;
  std::deque<std::vector<uint8_t>> injectedReplies_;
  std::deque<std::vector<uint8_t>> replies_;
  std::optional<FrameHeader> header_;
  std::vector<uint8_t> frameData_;
  bool receivingFrame_ = false;

  std::vector<uint32_t> writeSizes_;
  std::vector<std::vector<uint8_t>> packets_;
  std::vector<uint8_t> commands_;
  uint32_t framesShown_ = 0;
  uint32_t badHeaders_ = 0;
  uint32_t badFrames_ = 0;
  uint32_t strayWrites_ = 0;
  std::vector<uint8_t> picture_;
};

}  // namespace vexa::sim
