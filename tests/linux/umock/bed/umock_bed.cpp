/*
 * Builds a umockdev testbed holding a root hub and one simulated device. The device shows either
 * as a bulk device served by a usbdevfs emulation or as a mass-storage disk served by an SG_IO
 * emulation, with its USB, SCSI and block records. When an emulation reports a switch,
 * FollowFirmware runs on the DelayedActions thread. If the firmware's personality no longer
 * matches what is shown, it hides the device and posts the other show after a delay, and a
 * generation counter voids that show if the bed changed meanwhile. mutex_ guards the state: public
 * methods and posted actions take it, and the Show, Hide and Apply helpers expect it held. Every
 * emulation ever made is kept, so open connections stay served and the counters span the bed's
 * life.
 */
#include "umock_bed.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "usb_descriptors.h"

namespace vexa::bed {
namespace {

constexpr int kBusNumber = 1;
constexpr int kUsbDeviceMajor = 189;

// Frees the glib string and returns a copy; null gives an empty string.
std::string TakeString(gchar* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// Device 2 gives /dev/bus/usb/001/002.
std::string UsbNodeName(int device) {
  char name[32];
  std::snprintf(name, sizeof name, "/dev/bus/usb/%03d/%03d", kBusNumber, device);
  return name;
}

// Four lowercase hex digits: 0x1DE1 gives 1de1.
std::string Hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// One device added, whole: sysfs path under `parent`, attributes and
// properties as name/value pairs, binary descriptors and device node all in
// one record, so no listener sees it half made.
std::string AddDevice(UMockdevTestbed* testbed, const char* subsystem, const std::string& name,
                      const std::string& parent, const std::vector<std::string>& attributes,
                      const std::vector<std::string>& properties, const std::vector<uint8_t>& descriptors = {}) {
  // The record's P: line drops the leading /sys, so /sys/devices/usb1 becomes /devices/usb1.
  // Name/value lists are read in pairs, and a trailing name without a value is skipped. DEVNAME
  // also gives an N: line without its /dev/ prefix.
  const std::string path = (parent.empty() ? std::string("/sys/devices") : parent) + "/" + name;
  std::string record = "P: " + path.substr(4) + "\nE: SUBSYSTEM=" + subsystem + "\n";
  for (size_t i = 0; i + 1 < properties.size(); i += 2) {
    record += "E: " + properties[i] + "=" + properties[i + 1] + "\n";
    if (properties[i] == "DEVNAME") record += "N: " + properties[i + 1].substr(5) + "\n";
  }
  for (size_t i = 0; i + 1 < attributes.size(); i += 2) record += "A: " + attributes[i] + "=" + attributes[i + 1] + "\n";
  if (!descriptors.empty()) {
    record += "H: descriptors=";
    for (const uint8_t byte : descriptors) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", byte);
      record += hex;
    }
    record += "\n";
  }
  GError* error = nullptr;
  // A device that cannot be added throws, carrying umockdev's message.
  if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
    const std::string message = error != nullptr ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("umockdev could not add " + path + ": " + message);
  }
  return path;
}

void AttachIoctl(UMockdevTestbed* testbed, const std::string& node, UMockdevIoctlBase* handler) {
  GError* error = nullptr;
  if (!umockdev_testbed_attach_ioctl(testbed, node.c_str(), handler, &error)) {
    const std::string message = error != nullptr ? error->message : "unknown";
    g_clear_error(&error);
    throw std::runtime_error("umockdev could not serve " + node + ": " + message);
  }
}

std::vector<std::string> UsbDeviceAttributes(UsbFunction function, int device) {
  const UsbIds ids = FunctionIds(function);
  // The dev minor is (bus - 1) * 128 + device - 1, so bus 1, device 2 gives 189:1.
  return {"busnum", std::to_string(kBusNumber), "devnum", std::to_string(device), "speed", "480",
          "idVendor", Hex4(ids.vendor), "idProduct", Hex4(ids.product), "bConfigurationValue", "1",
          "bNumConfigurations", "1", "bNumInterfaces", " 1", "removable", "removable",
          "dev", std::to_string(kUsbDeviceMajor) + ":" + std::to_string((kBusNumber - 1) * 128 + device - 1)};
}

std::vector<std::string> UsbDeviceProperties(UsbFunction function, int device) {
  const UsbIds ids = FunctionIds(function);
  char product[32];
  // PRODUCT uses unpadded hex, unlike the four-digit ID_ properties.
  std::snprintf(product, sizeof product, "%x/%x/100", ids.vendor, ids.product);
  char number[8];
  std::snprintf(number, sizeof number, "%03d", device);
  return {"DEVTYPE", "usb_device", "DEVNAME", UsbNodeName(device), "BUSNUM", "001", "DEVNUM", number,
          "PRODUCT", product, "ID_VENDOR_ID", Hex4(ids.vendor), "ID_MODEL_ID", Hex4(ids.product)};
}

}  // namespace

// Holds the mutex so the first Show runs under the same lock as every later one; the root hub
// takes device number 1.
UmockBed::UmockBed(BedOptions options) : options_(std::move(options)), testbed_(umockdev_testbed_new()) {
  std::lock_guard<std::mutex> lock(mutex_);
  hubPath_ = AddDevice(testbed_.get(), "usb", "usb1", "", UsbDeviceAttributes(UsbFunction::RootHub, 1),
                       UsbDeviceProperties(UsbFunction::RootHub, 1), DeviceDescriptors(UsbFunction::RootHub));
  umockdev_testbed_uevent(testbed_.get(), hubPath_.c_str(), "add");
  firmware_ = std::make_shared<sim::SimUsbDevice>(options_.firmware);
  actions_ = std::make_unique<DelayedActions>();
  if (options_.firmware.startInMiniMonitor) {
    ShowBulkDevice();
  } else {
    ShowDisk();
  }
}

UmockBed::~UmockBed() {
  // No arrival may run into a testbed that is going away, and no handler may
  // be called once the emulations are gone.
  actions_.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  testbed_.reset();
}

std::shared_ptr<sim::SimUsbDevice> UmockBed::Firmware() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return firmware_;
}

BedShows UmockBed::Shows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return shows_;
}

std::string UmockBed::BulkNode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Empty unless the bulk device is shown.
  return shows_ == BedShows::BulkDevice ? bulkNode_ : std::string();
}

std::string UmockBed::RootDir() const { return TakeString(umockdev_testbed_get_root_dir(testbed_.get())); }

std::string UmockBed::AddUsbDevice(bool miniMonitor, int device) {
  const UsbFunction function = miniMonitor ? UsbFunction::MiniMonitor : UsbFunction::MassStorage;
  const std::string path = AddDevice(testbed_.get(), "usb", "1-1", hubPath_, UsbDeviceAttributes(function, device),
                                     UsbDeviceProperties(function, device), DeviceDescriptors(function));
  const char* interfaceClass = miniMonitor ? "ff" : "08";
  // Resets shownPaths_ to the device and its one interface; ShowDisk appends the SCSI and block
  // records after them.
  shownPaths_ = {path, AddDevice(testbed_.get(), "usb", "1-1:1.0", path,
                                 {"bInterfaceNumber", "00", "bAlternateSetting", " 0", "bNumEndpoints", "02",
                                  "bInterfaceClass", interfaceClass, "bInterfaceSubClass", miniMonitor ? "00" : "06",
                                  "bInterfaceProtocol", miniMonitor ? "00" : "50"},
                                 {"DEVTYPE", "usb_interface", "INTERFACE", std::string(interfaceClass) + "/0/0"})};
  return path;
}

void UmockBed::ShowBulkDevice() {
  // Each arrival takes a new device number and so a new /dev/bus/usb node.
  const int device = static_cast<int>(nextDeviceNumber_++);
  const std::string node = UsbNodeName(device);
  // The handler is in place before the node appears, so no client finds it unserved.
  auto emulation = std::make_unique<UsbdevfsEmulation>(
      firmware_, firmware_->Epoch(), DeviceDescriptors(UsbFunction::MiniMonitor),
      [this] { actions_->Post({}, [this] { FollowFirmware(); }); });
  AttachIoctl(testbed_.get(), node, emulation->Handler());
  // Kept for the bed's life, so a connection made to an earlier node is still served.
  usbNodes_.push_back(std::move(emulation));
  AddUsbDevice(true, device);
  bulkNode_ = node;
  // Access and silence are applied before the add uevents, so a listener never sees the device in
  // an earlier state.
  ApplyAccess(node);
  ApplySilence();
  shows_ = BedShows::BulkDevice;
  for (const std::string& path : shownPaths_) umockdev_testbed_uevent(testbed_.get(), path.c_str(), "add");
}

void UmockBed::ShowDisk() {
  // The last disk's node went when it left, so only a client that opened it
  // in that very moment could still be connecting to its handler (a replug
  // straight from the disk is the one case that close); connections
  // already made stay served.
  if (!diskNodes_.empty()) umockdev_testbed_detach_ioctl(testbed_.get(), kDiskNode, nullptr);
  // The handler is in place before the node appears, so no client finds it unserved.
  auto emulation = std::make_unique<SgIoEmulation>(firmware_, [this] { actions_->Post({}, [this] { FollowFirmware(); }); });
  AttachIoctl(testbed_.get(), kDiskNode, emulation->Handler());
  diskNodes_.push_back(std::move(emulation));
  const int device = static_cast<int>(nextDeviceNumber_++);
  AddUsbDevice(false, device);
  // The SCSI host hangs under the USB interface, the last path AddUsbDevice recorded.
  const std::string host = AddDevice(testbed_.get(), "scsi", "host0", shownPaths_.back(), {}, {"DEVTYPE", "scsi_host"});
  const std::string target = AddDevice(testbed_.get(), "scsi", "target0:0:0", host, {}, {"DEVTYPE", "scsi_target"});
  const std::string scsiDevice = AddDevice(testbed_.get(), "scsi", "0:0:0:0", target,
                                           {"type", "0", "vendor", "Generic ", "model", "USB Photo Frame "},
                                           {"DEVTYPE", "scsi_device"});
  const std::string disk = AddDevice(testbed_.get(), "block", std::string("block/") + kDiskName, scsiDevice,
                                     {"removable", "1", "size", "0", "ro", "0", "dev", "8:16"},
                                     {"DEVTYPE", "disk", "DEVNAME", kDiskNode, "MAJOR", "8", "MINOR", "16"});
  shownPaths_.insert(shownPaths_.end(), {host, target, scsiDevice, disk});
  // Real sysfs lists every disk under /sys/block as well as /sys/class/block.
  const std::filesystem::path sysBlock = std::filesystem::path(RootDir()) / "sys/block";
  std::filesystem::create_directories(sysBlock);
  std::filesystem::remove(sysBlock / kDiskName);
  // disk.substr(5) drops /sys/, so the link points to ../devices/...; removing the old link first
  // lets a later disk reuse the name.
  std::filesystem::create_symlink(std::filesystem::path("..") / disk.substr(5), sysBlock / kDiskName);

  ApplyAccess(kDiskNode);
  // The disk's USB device node is restricted as well as the disk node.
  ApplyAccess(UsbNodeName(device));
  ApplySilence();
  bulkNode_.clear();
  shows_ = BedShows::Disk;
  for (const std::string& path : shownPaths_) umockdev_testbed_uevent(testbed_.get(), path.c_str(), "add");
}

void UmockBed::Hide() {
  // Does nothing when nothing is shown, so hiding twice is harmless.
  if (shows_ == BedShows::Nothing) return;
  // Children leave first, as the kernel reports them.
  for (auto path = shownPaths_.rbegin(); path != shownPaths_.rend(); ++path) {
    umockdev_testbed_uevent(testbed_.get(), path->c_str(), "remove");
  }
  if (shows_ == BedShows::BulkDevice) {
    // Only the newest emulation belongs to the device now leaving.
    usbNodes_.back()->Disconnect();
  } else {
    diskNodes_.back()->Disconnect();
    std::filesystem::remove(std::filesystem::path(RootDir()) / "sys/block" / kDiskName);
  }
  // The handlers stay attached: detaching one drops a connection a client
  // opening the node right now has queued, and the preload library aborts
  // the client for that. With the node gone no new client comes; those
  // with the node open get ENODEV, as from the kernel.
  for (auto path = shownPaths_.rbegin(); path != shownPaths_.rend(); ++path) {
    // Records are removed children first, the same order as the remove uevents.
    umockdev_testbed_remove_device(testbed_.get(), path->c_str());
  }
  shownPaths_.clear();
  bulkNode_.clear();
  shows_ = BedShows::Nothing;
}

void UmockBed::PostIfUnchanged(std::chrono::milliseconds delay, void (UmockBed::*change)()) {
  // Captures the generation at posting time; any Unplug, Replug or FollowFirmware that bumps it
  // first voids the action. For example, a ShowDisk posted at generation 4 is skipped if Unplug
  // raises it to 5 before the delay ends.
  actions_->Post(delay, [this, change, generation = generation_] {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes the mutex itself because it runs on the action thread.
    if (generation == generation_) (this->*change)();
  });
}

void UmockBed::FollowFirmware() {
  std::lock_guard<std::mutex> lock(mutex_);
  const sim::UsbPersonality personality = firmware_->Personality();
  // Acts only when the shown device and the firmware's personality disagree; a second call for the
  // same switch finds them in step and does nothing.
  if (shows_ == BedShows::BulkDevice && personality == sim::UsbPersonality::MassStorage) {
    ++generation_;
    Hide();
    PostIfUnchanged(options_.diskArrival, &UmockBed::ShowDisk);
  } else if (shows_ == BedShows::Disk && personality != sim::UsbPersonality::MassStorage) {
    ++generation_;
    Hide();
    PostIfUnchanged(options_.bulkArrival, &UmockBed::ShowBulkDevice);
  }
}

void UmockBed::Unplug() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  firmware_->Unplug();
  Hide();
}

void UmockBed::Replug(bool miniMonitor) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++generation_;
  firmware_->Unplug();
  Hide();
  sim::SimUsbDeviceConfig config = options_.firmware;
  config.startInMiniMonitor = miniMonitor;
  // A fresh firmware from the configured options, with only the starting personality overridden;
  // the new emulations built by Show use it.
  firmware_ = std::make_shared<sim::SimUsbDevice>(config);
  if (miniMonitor) {
    ShowBulkDevice();
  } else {
    ShowDisk();
  }
}

void UmockBed::DenyAccess() {
  std::lock_guard<std::mutex> lock(mutex_);
  denyAccess_ = true;
  if (shows_ == BedShows::BulkDevice) ApplyAccess(bulkNode_);
  // Restricts the node shown now; later shows apply it through ApplyAccess.
  if (shows_ == BedShows::Disk) ApplyAccess(kDiskNode);
}

void UmockBed::ApplyAccess(const std::string& node) {
  if (!denyAccess_) return;
  const std::string file = RootDir() + node;
  // Mode 0 on the testbed's node file; a failed chmod throws.
  if (::chmod(file.c_str(), 0) != 0) throw std::runtime_error("cannot restrict " + file);
}

void UmockBed::Silence() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = true;
  ApplySilence();
}

// Runs on every show as well, so silence carries over to a replugged firmware and a new disk
// emulation.
void UmockBed::ApplySilence() {
  if (!silent_) return;
  firmware_->StopReading(true);
  firmware_->SetReplyFault(sim::ReplyFault::Missing);
  if (!diskNodes_.empty()) diskNodes_.back()->Silence();
}

std::set<uint32_t> UmockBed::ClaimedInterfaces() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the newest bulk emulation's claims are reported.
  return usbNodes_.empty() ? std::set<uint32_t>{} : usbNodes_.back()->ClaimedInterfaces();
}

uint32_t UmockBed::IdentityQueries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t count = 0;
  // Sums over every disk emulation, including those of departed disks, so the count covers the
  // bed's whole life.
  for (const auto& disk : diskNodes_) count += disk->IdentityQueries();
  return count;
}

uint32_t UmockBed::SwitchCommands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t count = 0;
  for (const auto& disk : diskNodes_) count += disk->SwitchCommands();
  return count;
}

}  // namespace vexa::bed
