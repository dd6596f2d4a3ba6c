/*
 * Serves ioctls on a testbed disk node for a simulated device. OnIoctl passes each client to
 * HandleIoctl. HandleIoctl answers ENODEV once disconnected, writes a version number for
 * SG_GET_VERSION_NUM, and passes SG_IO headers to Execute. Execute checks the header as the sg
 * driver would, resolves the command, data and sense buffers in the client's memory and clears the
 * result fields. It then either leaves the request to end at its time limit, or answers it and
 * completes it at once. The silent and gone flags and the counters are atomic, so other threads
 * can set and read them while ioctls are served.
 */
#include "sg_io_emulation.h"

#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vexa::bed {
namespace {

constexpr uint8_t kIdentityQuery = 0xCC;
constexpr uint8_t kVendorCommand = 0xFF;
constexpr uint8_t kSwitchSubcommand = 0x02;
constexpr size_t kIdentityAnswerSize = 16;
constexpr int kSgVersion = 30527;
constexpr uint8_t kCheckCondition = 0x02;
constexpr uint16_t kDriverSense = 0x08;
constexpr uint16_t kDriverTimeout = 0x06;
constexpr uint16_t kHostTimeOut = 0x03;  // DID_TIME_OUT
constexpr unsigned kDefaultTimeoutMs = 60000;

// Ends the client's ioctl with the given return value and errno; failures here pass -1 with an
// errno.
void Complete(UMockdevIoctlClient* client, long result, int error) {
  umockdev_ioctl_client_complete(client, result, error);
}

// Resolves a pointer field of the request header to `size` bytes of the
// client's memory; null for an empty or null buffer.
UMockdevIoctlData* ResolveField(UMockdevIoctlData* header, size_t offset, size_t size) {
  // Zero length gives null, so callers treat a null result as no buffer.
  if (size == 0) return nullptr;
  return umockdev_ioctl_data_resolve(header, offset, size, nullptr);
}

// A request the dropped command's time limit ends.
struct TimedOut {
  // Own references keep the client and header alive after the handler returns, until the timer
  // fires; DeleteTimedOut frees them as the source's destroy notify.
  GObjectRef<UMockdevIoctlClient> client;
  GObjectRef<UMockdevIoctlData> header;
};

// The ioctl itself succeeds (result 0); the failure is carried in the header, with resid at the
// full length because nothing moved. G_SOURCE_REMOVE makes the timer fire once.
gboolean EndTimedOut(gpointer data) {
  auto* request = static_cast<TimedOut*>(data);
  auto* hdr = reinterpret_cast<sg_io_hdr_t*>(request->header->data);
  hdr->host_status = kHostTimeOut;
  hdr->driver_status = kDriverTimeout;
  hdr->resid = static_cast<int>(hdr->dxfer_len);
  Complete(request->client.get(), 0, 0);
  return G_SOURCE_REMOVE;
}

void DeleteTimedOut(gpointer data) { delete static_cast<TimedOut*>(data); }

}  // namespace

SgIoEmulation::SgIoEmulation(std::shared_ptr<sim::SimUsbDevice> firmware, std::function<void()> switched)
    : firmware_(std::move(firmware)), switched_(std::move(switched)), handler_(umockdev_ioctl_base_new()) {
  // The connection carries this as data, which the destructor uses to disconnect it.
  g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(&SgIoEmulation::OnIoctl), this);
}

SgIoEmulation::~SgIoEmulation() { g_signal_handlers_disconnect_by_data(handler_.get(), this); }

gboolean SgIoEmulation::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
  static_cast<SgIoEmulation*>(self)->HandleIoctl(client);
  // Returning TRUE marks every ioctl on the node as handled here.
  return TRUE;
}

void SgIoEmulation::HandleIoctl(UMockdevIoctlClient* client) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  // Checked before the request code, so every ioctl after Disconnect gets ENODEV.
  if (gone_) {
    Complete(client, -1, ENODEV);
    return;
  }
  switch (umockdev_ioctl_client_get_request(client)) {
    case SG_GET_VERSION_NUM: {
      UMockdevIoctlData* version = umockdev_ioctl_data_resolve(arg, 0, sizeof(int), nullptr);
      *reinterpret_cast<int*>(version->data) = kSgVersion;
      Complete(client, 0, 0);
      return;
    }
    case SG_IO: {
      UMockdevIoctlData* header = umockdev_ioctl_data_resolve(arg, 0, sizeof(sg_io_hdr_t), nullptr);
      if (header == nullptr) {
        Complete(client, -1, EFAULT);
        return;
      }
      Execute(client, header);
      return;
    }
    default:
      // Unknown requests get ENOTTY.
      Complete(client, -1, ENOTTY);
      return;
  }
}

void SgIoEmulation::Execute(UMockdevIoctlClient* client, UMockdevIoctlData* header) {
  auto* hdr = reinterpret_cast<sg_io_hdr_t*>(header->data);
  // The sg driver's own checks come before the device sees anything.
  if (hdr->interface_id != 'S') {
    Complete(client, -1, ENOSYS);
    return;
  }
  // The command block must be 6 to 16 bytes long; scatter lists are not served.
  if (hdr->cmd_len < 6 || hdr->cmd_len > 16 || hdr->cmdp == nullptr || hdr->iovec_count != 0) {
    Complete(client, -1, EINVAL);
    return;
  }
  // Only the command block is required; the data and sense buffers may be null when their lengths
  // are zero.
  const UMockdevIoctlData* cdb = ResolveField(header, offsetof(sg_io_hdr_t, cmdp), hdr->cmd_len);
  UMockdevIoctlData* transfer = ResolveField(header, offsetof(sg_io_hdr_t, dxferp), hdr->dxfer_len);
  UMockdevIoctlData* sense = ResolveField(header, offsetof(sg_io_hdr_t, sbp), hdr->mx_sb_len);
  if (cdb == nullptr) {
    Complete(client, -1, EFAULT);
    return;
  }
  // Clears the output fields the client passed in, and starts resid at the full length, as if
  // nothing had moved yet.
  hdr->status = 0;
  hdr->masked_status = 0;
  hdr->host_status = 0;
  hdr->driver_status = 0;
  hdr->sb_len_wr = 0;
  hdr->resid = static_cast<int>(hdr->dxfer_len);
  hdr->info = 0;

  if (silent_) {
    auto* request = new TimedOut{RefObject(client), RefObject(header)};
    // A timeout of 0 falls back to 60000 ms; a request with timeout 2000 ends after 2 s.
    const unsigned limit = hdr->timeout != 0 ? hdr->timeout : kDefaultTimeoutMs;
    GSource* source = g_timeout_source_new(limit);
    g_source_set_callback(source, &EndTimedOut, request, &DeleteTimedOut);
    // The timer runs on the thread-default main context, so it fires from that context's loop and
    // not inside this handler.
    g_source_attach(source, g_main_context_get_thread_default());
    g_source_unref(source);
    return;
  }

  const uint8_t* command = cdb->data;
  // A CC command in any other direction is not the identity query and falls through to ILLEGAL
  // REQUEST.
  const bool identity = command[0] == kIdentityQuery && hdr->dxfer_direction == SG_DXFER_FROM_DEV;
  const bool switchCommand = command[0] == kVendorCommand && command[1] == kSwitchSubcommand;
  if (identity) {
    ++identityQueries_;
    std::array<uint8_t, kIdentityAnswerSize> answer{};
    const std::string& text = firmware_->Config().diskIdentity;
    // Up to 16 bytes of the identity text, zero-padded: a 5-character text gives 5 bytes and 11
    // zeros.
    std::copy_n(text.begin(), std::min(text.size(), answer.size()), answer.begin());
    // count is min(16, buffer length): a 32-byte buffer gets 16 bytes and resid 16, and an 8-byte
    // buffer gets 8 bytes and resid 0.
    const size_t count = transfer != nullptr ? std::min<size_t>(answer.size(), transfer->data_len) : 0;
    if (count > 0) std::copy_n(answer.begin(), count, transfer->data);
    hdr->resid = static_cast<int>(hdr->dxfer_len - count);
  } else if (switchCommand) {
    ++switchCommands_;
    firmware_->ReceiveSwitchCommand();
    hdr->resid = 0;
  } else {
    // CHECK CONDITION, fixed-format sense: ILLEGAL REQUEST, invalid command operation code.
    std::array<uint8_t, 18> fixed{0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x20, 0x00};
    hdr->status = kCheckCondition;
    // masked_status is the status shifted right by one: 2 becomes 1.
    hdr->masked_status = kCheckCondition >> 1;
    hdr->driver_status = kDriverSense;
    if (sense != nullptr) {
      // With mx_sb_len 24, all 18 bytes are copied and sb_len_wr is 18; with 8, only 8 are copied.
      const size_t count = std::min<size_t>(fixed.size(), sense->data_len);
      std::copy_n(fixed.begin(), count, sense->data);
      hdr->sb_len_wr = static_cast<uint8_t>(count);
    }
  }
  Complete(client, 0, 0);
  // Runs after Complete, so the client's ioctl has returned before the bed reacts to the switch.
  if (switchCommand) switched_();
}

}  // namespace vexa::bed
