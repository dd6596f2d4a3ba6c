#pragma once

#include <string>
#include <vector>

#include "platform/removable_disks.h"

namespace vexa {

// The removable whole disks under sysRoot ("/sys"): the entries of block/
// (or class/block/ where block/ is missing) whose "removable" reads 1, with
// their node under devRoot ("/dev") and the ids of the USB device above
// them. Sorted by name; partitions and names that are not plain are left out.
std::vector<RemovableDisk> ScanRemovableDisks(const std::string& sysRoot, const std::string& devRoot);

// The ids of the nearest USB device at or above a sysfs device folder: the
// first folder on the way up to sysRoot with idVendor and idProduct. Zero when none.
UsbId UsbIdAbove(const std::string& sysRoot, const std::string& deviceFolder);

}  // namespace vexa
