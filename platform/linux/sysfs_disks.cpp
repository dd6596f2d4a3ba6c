/*
 * Finds removable whole disks by walking sysfs. Each entry of the block folder is followed through
 * its link into the devices tree, and partitions and disks that are not removable are dropped. The
 * USB ids come from the nearest folder above that holds both idVendor and idProduct. A missing or
 * unreadable file counts as absent, not as an error. Every path is built from the given sysfs and
 * dev roots, so the scan runs over any tree laid out like /sys and /dev.
 */
#include "platform/linux/sysfs_disks.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

namespace vexa {
namespace {

// The first line of a sysfs attribute; nothing when it can't be read.
// Plain POSIX calls, so that a test bed preloaded underneath sees them.
std::optional<std::string> ReadAttribute(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char buffer[64];
  // Only the first 64 bytes are read; a longer attribute is cut there before its first line is
  // taken.
  const ssize_t length = read(fd, buffer, sizeof(buffer));
  close(fd);
  // A zero-length read gives an empty string, not nothing.
  if (length < 0) return std::nullopt;
  std::string text(buffer, static_cast<size_t>(length));
  const size_t end = text.find('\n');
  if (end != std::string::npos) text.resize(end);
  return text;
}

std::optional<uint16_t> ReadHexId(const std::string& path) {
  const std::optional<std::string> text = ReadAttribute(path);
  // Accepts one to four hex digits only: "046d" gives 0x046D, while "12345" or "" give nothing.
  if (!text || text->empty() || text->size() > 4) return std::nullopt;
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, 16);
  // The whole text must parse, so "04zz" is refused even though "04" alone would parse.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

bool Exists(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link whose target is gone counts as absent.
  return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> ListNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  // Sorted so the disks come out in name order, whatever order readdir gives.
  std::sort(names.begin(), names.end());
  return names;
}

// Where a sysfs entry leads: block/<name> is a link into devices/.
std::string ResolveEntry(const std::string& folder, const std::string& name) {
  const std::string entry = folder + "/" + name;
  char target[PATH_MAX];
  // readlink fails on an entry that is not a link, and the entry path is then used as it is.
  const ssize_t length = readlink(entry.c_str(), target, sizeof(target) - 1);
  if (length <= 0) return entry;
  const std::filesystem::path link(std::string(target, static_cast<size_t>(length)));
  // A relative target is joined to the folder and normalised without touching the disk: /sys/block
  // with ../devices/x/block/sdb gives /sys/devices/x/block/sdb.
  const std::filesystem::path resolved = link.is_absolute() ? link : std::filesystem::path(folder) / link;
  return resolved.lexically_normal().string();
}

// A kernel name that can stand after "/dev/" and nothing else.
bool PlainName(const std::string& name) {
  // Refuses names that would climb out of devRoot or reach below it when joined after "/dev/".
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

}  // namespace

UsbId UsbIdAbove(const std::string& sysRoot, const std::string& deviceFolder) {
  const std::filesystem::path root = std::filesystem::path(sysRoot).lexically_normal();
  for (std::filesystem::path folder = std::filesystem::path(deviceFolder).lexically_normal();
       folder.has_relative_path() && folder != root; folder = folder.parent_path()) {
    const std::optional<uint16_t> vendor = ReadHexId((folder / "idVendor").string());
    const std::optional<uint16_t> product = ReadHexId((folder / "idProduct").string());
    // Both ids must sit in the same folder; a folder that holds only one of them is passed over.
    if (vendor && product) return {*vendor, *product};
  }
  // Zero ids when no folder on the way up has both.
  return {};
}

std::vector<RemovableDisk> ScanRemovableDisks(const std::string& sysRoot, const std::string& devRoot) {
  std::string folder = sysRoot + "/block";
  if (!Exists(folder)) folder = sysRoot + "/class/block";
  std::vector<RemovableDisk> disks;
  for (const std::string& name : ListNames(folder)) {
    if (!PlainName(name)) continue;
    const std::string device = ResolveEntry(folder, name);
    // A partition's folder holds a partition attribute, so only whole disks get past this check.
    if (Exists(device + "/partition")) continue;
    // A missing or unreadable removable attribute reads as empty and leaves the disk out.
    if (ReadAttribute(device + "/removable").value_or("") != "1") continue;
    // The node is devRoot joined with the kernel name, so sdb gives /dev/sdb.
    disks.push_back({name, devRoot + "/" + name, UsbIdAbove(sysRoot, device)});
  }
  return disks;
}

}  // namespace vexa
