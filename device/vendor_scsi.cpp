#include "device/vendor_scsi.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vexa {

ScsiRequest VendorRequest(const ScsiCdb& cdb, uint8_t dataIn, uint8_t* data, uint32_t length) {
  ScsiRequest request;
  request.pathId = 0;
  request.targetId = 1;
  request.lun = 0;
  request.cdbLength = static_cast<uint8_t>(kScsiCdbSize);
  request.senseInfoLength = static_cast<uint8_t>(kScsiSenseSize);
  request.dataIn = dataIn;
  request.dataTransferLength = length;
  request.timeOutValue = 2;
  request.dataBuffer = data;
  request.cdb = cdb;
  return request;
}

ScsiRequest IdentityQueryRequest(DriveIdAnswer& answer) {
  return VendorRequest(kIdentityQueryCdb, kScsiIoctlDataIn, answer.data(), kIdentityAnswerLength);
}

bool AnswerMatches(const DriveIdAnswer& answer, const char* id) {
  std::string wanted = id;
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::tolower(c); });
  // The device fills at most 16 of the 24 bytes, but a disk that filled
  // them all must not make us read past the answer.
  const auto end = std::find(answer.begin(), answer.end(), uint8_t{0});
  return std::string(answer.begin(), end) == wanted;
}

}  // namespace vexa
