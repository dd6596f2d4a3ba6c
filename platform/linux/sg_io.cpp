#include "platform/linux/sg_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vexa {
namespace {

constexpr unsigned kDriverErrorMask = 0x07;  // the driver's own failure; 0x08 only says sense is there

}  // namespace

bool BuildSgIoHeader(const ScsiRequest& request, SenseBuffer& sense, sg_io_hdr_t& header) {
  if (request.cdbLength == 0 || request.cdbLength > kScsiCdbSize) return false;
  if (request.dataTransferLength != 0 && request.dataBuffer == nullptr) return false;
  std::memset(&header, 0, sizeof(header));
  sense.fill(0);
  header.interface_id = 'S';
  if (request.dataTransferLength == 0) {
    header.dxfer_direction = SG_DXFER_NONE;
  } else {
    header.dxfer_direction = request.dataIn == kScsiIoctlDataIn ? SG_DXFER_FROM_DEV : SG_DXFER_TO_DEV;
    header.dxfer_len = request.dataTransferLength;
    header.dxferp = request.dataBuffer;
  }
  header.cmd_len = request.cdbLength;
  // The header points at the request's own block, which outlives the call.
  header.cmdp = const_cast<unsigned char*>(request.cdb.data());
  header.mx_sb_len = static_cast<unsigned char>(std::min<size_t>(request.senseInfoLength, sense.size()));
  header.sbp = sense.data();
  header.timeout = request.timeOutValue * 1000;
  return true;
}

PassThroughResult ReadSgIoResult(int ioctlError, const sg_io_hdr_t& header, const SenseBuffer& sense,
                                 ScsiReply& reply) {
  reply = ScsiReply{};
  if (ioctlError != 0) {
    return ioctlError == EPERM || ioctlError == EACCES ? PassThroughResult::Refused : PassThroughResult::Failed;
  }
  reply.scsiStatus = header.status;
  const size_t senseBytes = std::min<size_t>({header.sb_len_wr, header.mx_sb_len, sense.size()});
  std::copy_n(sense.begin(), senseBytes, reply.sense.begin());
  // The request did not reach the device or did not come back from it; a
  // status from the device (CHECK CONDITION with sense) is an answer.
  if (header.host_status != 0 || (header.driver_status & kDriverErrorMask) != 0) return PassThroughResult::Failed;
  return PassThroughResult::Done;
}

}  // namespace vexa
