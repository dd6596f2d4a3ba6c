/*
 * Simulates the device console tool as a program the simulated PC can run. SimDevcon wraps the
 * shared parts, the tool's name and its bitness in a callable that builds a fresh Devcon for each
 * run. Run picks find, update, install or remove from the arguments. Each command adds a simulated
 * duration, writes console text into run.output and usually sets run.exitCode. The bulk hardware
 * id is answered from the USB bus and the registry Enum key named by each device's serial number;
 * the two display ids are answered from SimDisplay.
 */
#include "platform/sim/sim_devcon.h"

#include <vector>

#include "platform/sim/windows_names.h"
#include "platform/text_format.h"

namespace vexa::sim {
namespace {

constexpr char kBulkId[] = "USB\\VID_1DE1&PID_5501";
constexpr char kBulkEnumKey[] = "SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_1DE1&PID_5501\\";
// What Windows 7 keeps as the description of a driver from an OEM INF.
constexpr char kBulkDeviceDesc[] = "@oem3.inf,%vexa.devicedesc%;Vexa USB Device";
constexpr char kUninstalledBulkDesc[] = "Mini Monitor";
constexpr int kExitOk = 0;
constexpr int kExitFail = 2;
constexpr int kExitUsage = 3;
constexpr uint32_t kFindMs = 150;
constexpr uint32_t kInstallMs = 2500;

// Ties a display hardware id to the instance id that find and remove print, and to the factory
// that builds the device install adds.
struct DisplayId {
  const char* hardwareId;
  const char* instanceId;
  SimDisplayDevice (*device)();
};

constexpr DisplayId kDisplayIds[] = {
    {"Farrowtech_auxdispproductmirr", "ROOT\\DISPLAY\\0000", MirrorDisplayDevice},
    {"Farrowtech_auxdispproduct", "ROOT\\DISPLAY\\0001", VirtualDisplayDevice},
};

// Compares with case folded, so any spelling finds its entry; returns null for every other id, the
// bulk id included.
const DisplayId* FindDisplayId(const std::string& hardwareId) {
  for (const DisplayId& id : kDisplayIds) {
    if (FoldCase(id.hardwareId) == FoldCase(hardwareId)) return &id;
  }
  return nullptr;
}

struct Listed {
  std::string instanceId;
  std::string description;
};

class Devcon {
 public:
  Devcon(const SimDevconParts& parts, std::string toolName, bool tool64)
      : parts_(parts), toolName_(std::move(toolName)), tool64_(tool64) {}

  // Argument counts must match exactly: update with only two arguments falls through to the usage
  // text and exit 3.
  void Run(SimProgramRun& run) {
    std::vector<std::string>& args = run.args;
    const std::string command = args.empty() ? "" : FoldCase(args[0]);
    if (command == "find" && args.size() == 2) return Find(args[1], run);
    if (command == "update" && args.size() == 3) return Install(args[1], args[2], false, run);
    if (command == "install" && args.size() == 3) return Install(args[1], args[2], true, run);
    if (command == "remove" && (args.size() == 2 || (args.size() == 3 && args[1] == "-r"))) {
      return Remove(args.back(), run);
    }
    run.output += "Usage: " + toolName_ + " [-r] [-m:\\\\<machine>] <command> [<arg>...]\r\n";
    run.exitCode = kExitUsage;
  }

 private:
  // Strips a trailing .exe in any case, so "devcon_amd64.EXE" gives "devcon_amd64" in the failure
  // line.
  std::string BaseName() const {
    const std::string folded = FoldCase(toolName_);
    return folded.ends_with(".exe") ? toolName_.substr(0, toolName_.size() - 4) : toolName_;
  }
  void Fail(SimProgramRun& run) {
    run.output += BaseName() + " failed.\r\n";
    run.exitCode = kExitFail;
  }
  // 32-bit setup calls refuse to change drivers on 64-bit Windows.
  bool CanChangeDrivers() const { return tool64_ || !parts_.system.Windows64(); }

  // For the bulk id, lists one entry per USB device that presents its interface, named by its
  // serial number. For a display id, lists its single instance only while SimDisplay holds a
  // device with that description.
  std::vector<Listed> Present(const std::string& hardwareId) {
    std::vector<Listed> listed;
    if (FoldCase(hardwareId) == FoldCase(kBulkId)) {
      for (const auto& device : parts_.usb.Devices()) {
        if (!device->PresentsInterface()) continue;
        const std::string key = kBulkEnumKey + device->Config().serialNumber;
        // The uninstalled description has no ';', so rfind gives npos, npos + 1 wraps to 0, and
        // the whole text is kept. An installed description keeps only the text after its last ';'.
        const std::string desc = parts_.registry.Text(key, "DeviceDesc").value_or(kUninstalledBulkDesc);
        listed.push_back({std::string(kBulkId) + "\\" + device->Config().serialNumber, desc.substr(desc.rfind(';') + 1)});
      }
    } else if (const DisplayId* id = FindDisplayId(hardwareId)) {
      const SimDisplayDevice device = id->device();
      if (parts_.display.Find(device.info.deviceString) != nullptr) {
        listed.push_back({id->instanceId, device.info.deviceString});
      }
    }
    return listed;
  }

  void Find(const std::string& hardwareId, SimProgramRun& run) {
    run.milliseconds += kFindMs;
    const std::vector<Listed> listed = Present(hardwareId);
    // An empty list is not a failure, and the exit code stays as the run brought it.
    if (listed.empty()) {
      run.output += "No matching devices found.\r\n";
      return;
    }
    for (const Listed& device : listed) {
      run.output += FormatText("%-60s: %s\r\n", device.instanceId.c_str(), device.description.c_str());
    }
    run.output += FormatText("%u matching device(s) found.\r\n", static_cast<unsigned>(listed.size()));
  }

  // update (createNode false) and install share this path. install needs a display id, while
  // update takes either a display id or the bulk id. A display device already present is not added
  // again.
  void Install(const std::string& inf, const std::string& hardwareId, bool createNode, SimProgramRun& run) {
    run.milliseconds += kInstallMs;
    const DisplayId* display = FindDisplayId(hardwareId);
    if (!CanChangeDrivers() || !parts_.files.Exists(inf) || (createNode && display == nullptr)) return Fail(run);
    if (createNode) run.output += "Device node created. Install is complete when drivers are installed...\r\n";
    run.output += "Updating drivers for " + hardwareId + " from " + kSimWorkDir + "\\" + inf + ".\r\n";
    if (display != nullptr) {
      const SimDisplayDevice device = display->device();
      if (parts_.display.Find(device.info.deviceString) == nullptr) parts_.display.AddDevice(device);
    } else {
      bool updated = false;
      for (const auto& device : parts_.usb.Devices()) {
        // Any id other than the bulk id matches no device, so updated stays false and the run
        // fails with exit 2. The same happens for the bulk id when no device presents its
        // interface.
        if (FoldCase(hardwareId) != FoldCase(kBulkId) || !device->PresentsInterface()) continue;
        // This value is what later turns find's output from the uninstalled description into the
        // installed one.
        parts_.registry.SetText(kBulkEnumKey + device->Config().serialNumber, "DeviceDesc", kBulkDeviceDesc);
        updated = true;
      }
      if (!updated) return Fail(run);
    }
    run.output += "Drivers installed successfully.\r\n";
    run.exitCode = kExitOk;
  }

  void Remove(const std::string& hardwareId, SimProgramRun& run) {
    run.milliseconds += kInstallMs;
    if (!CanChangeDrivers()) return Fail(run);
    const DisplayId* display = FindDisplayId(hardwareId);
    // Only display ids can be removed, and the bulk id lists nothing. A non-empty list therefore
    // implies display is non-null, which the dereference below relies on.
    const std::vector<Listed> listed = display != nullptr ? Present(hardwareId) : std::vector<Listed>{};
    if (listed.empty()) {
      run.output += "No devices were removed.\r\n";
      return;
    }
    parts_.display.RemoveDevice(display->device().info.deviceString);
    for (const Listed& device : listed) run.output += FormatText("%-60s: Removed\r\n", device.instanceId.c_str());
    run.output += FormatText("%u device(s) were removed.\r\n", static_cast<unsigned>(listed.size()));
    run.exitCode = kExitOk;
  }

  SimDevconParts parts_;
  std::string toolName_;
  bool tool64_;
};

}  // namespace

// The copied parts still refer to the same bus, registry, display and files, because its members
// are references. Each run gets a new Devcon, so no tool state carries between runs.
SimProgram SimDevcon(const SimDevconParts& parts, const std::string& toolName, bool tool64) {
  return [parts, toolName, tool64](SimProgramRun& run) { Devcon(parts, toolName, tool64).Run(run); };
}

}  // namespace vexa::sim
