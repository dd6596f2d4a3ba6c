#pragma once

#include <scsi/sg.h>

#include <array>

#include "platform/drives.h"
#include "platform/removable_disks.h"

namespace vexa {

using SenseBuffer = std::array<uint8_t, kScsiSenseSize>;

// The SG_IO header carrying the same request the Windows pass-through sends:
// the command block, the data direction and length, the sense size and the
// time limit (seconds become milliseconds). Path, target and lun address a
// disk on Windows; here the open node does. False when the request can't be
// carried (a data length without a buffer, a command block longer than 16).
bool BuildSgIoHeader(const ScsiRequest& request, SenseBuffer& sense, sg_io_hdr_t& header);

// What came back: the status and sense in reply. ioctlError is 0 when the
// ioctl itself succeeded, else its errno; EPERM and EACCES mean the kernel
// would not pass the command on for this user.
PassThroughResult ReadSgIoResult(int ioctlError, const sg_io_hdr_t& header, const SenseBuffer& sense,
                                 ScsiReply& reply);

}  // namespace vexa
