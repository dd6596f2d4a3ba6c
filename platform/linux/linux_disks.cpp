/*
 * Lists removable disks with the sysfs scan and opens each one by its node; the file descriptor
 * serves as the handle. SCSI commands go through the SG_IO ioctl, and the sg_io helpers build the
 * header and read the result.
 */
#include "platform/linux/linux_disks.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/sg_io.h"
#include "platform/linux/sysfs_disks.h"

namespace vexa {

std::vector<RemovableDisk> LinuxDisks::ListRemovable() { return ScanRemovableDisks(sysRoot_, devRoot_); }

DiskAccess LinuxDisks::OpenDisk(const RemovableDisk& disk, OsHandle& handle) {
  const int fd = open(disk.devicePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // Permission errors become Denied so the caller can tell them apart from other failures, which
  // all become Failed.
  if (fd < 0) return errno == EACCES || errno == EPERM ? DiskAccess::Denied : DiskAccess::Failed;
  handle = fd;
  return DiskAccess::Opened;
}

PassThroughResult LinuxDisks::PassThrough(OsHandle disk, const ScsiRequest& request, ScsiReply& reply) {
  sg_io_hdr_t header;
  SenseBuffer sense;
  // The reply is cleared first, so a request that can't be carried leaves an empty reply.
  reply = ScsiReply{};
  if (!BuildSgIoHeader(request, sense, header)) return PassThroughResult::Failed;
  const int result = ioctl(static_cast<int>(disk), SG_IO, &header);
  // errno is read right after the ioctl, before any other call can change it.
  return ReadSgIoResult(result == 0 ? 0 : errno, header, sense, reply);
}

void LinuxDisks::CloseDisk(OsHandle disk) { close(static_cast<int>(disk)); }

}  // namespace vexa
