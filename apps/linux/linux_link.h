#pragma once

#include <string>
#include <vector>

#include "device/device_disks.h"
#include "engine/screen_stream.h"
#include "platform/linux/libusb_pipes.h"
#include "platform/linux/x11_screen.h"
#include "recovery.h"

namespace vexa::linux_app {

// The lines --list prints for the devices found in either personality.
std::string DeviceListText(const std::vector<PresentUsbDevice>& bulk, const std::vector<DiskFinding>& disks);

// What the first usable or explaining find is: a usable mini-monitor, else a
// usable disk, else the first node this user can't open, else a disk the
// kernel won't pass the command to.
DeviceScan JudgeScan(const std::vector<PresentUsbDevice>& bulk, const std::vector<DiskFinding>& disks);

// The device on libusb and SG_IO, streaming the X screen.
class LinuxLink final : public DeviceLink {
 public:
  LinuxLink(LibusbPipes& pipes, RemovableDisks& disks, ScreenStream& stream, X11Screen& screen, Console& log,
            bool jpeg)
      : pipes_(pipes), disks_(disks), finder_(disks), stream_(stream), screen_(screen), log_(log), jpeg_(jpeg) {}

  DeviceScan Scan() override;
  bool SwitchDisk() override;
  StreamStart StartStream() override { return stream_.Start(jpeg_); }
  std::string StreamDescription() override;
  bool StreamLost() override { return stream_.Lost(); }
  void StopStream() override { stream_.Stop(); }
  bool BackToDisk() override;
  bool ScreenAlive() override { return screen_.Connected(); }

 private:
  LibusbPipes& pipes_;
  RemovableDisks& disks_;
  DeviceDiskFinder finder_;
  ScreenStream& stream_;
  X11Screen& screen_;
  Console& log_;
  bool jpeg_;
  std::vector<DiskFinding> disksFound_;
  DeviceScan last_;
};

}  // namespace vexa::linux_app
