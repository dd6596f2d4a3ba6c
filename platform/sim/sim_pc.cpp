/*
 * Builds a simulated PC on which the package is installed. The constructor fills the registry,
 * drives, file system and program table. PlugDevice puts a device on the USB bus and on its disk
 * letter, and OpenResources reports what the program still holds open. The initializer list relies
 * on declaration order: system is declared before drives and processes, which take it, and console
 * and files come before consoleRedirect.
 */
#include "platform/sim/sim_pc.h"

#include "platform/sim/sim_devcon.h"

namespace vexa::sim {
namespace {

// Every file added this way holds only the two bytes 'M' 'Z', whatever its type, so existence
// checks find it.
void AddFile(SimFileSystem& files, const std::string& path) { files.WriteContents(path, {'M', 'Z'}); }

}  // namespace

SimPc::SimPc(SimBitness bitness)
    : system(bitness), drives(system), processes(clock, files, system), consoleRedirect(console, files) {
  display.AddDevice(MirrorDisplayDevice());
  display.AddDevice(VirtualDisplayDevice());
  // What the display drivers' INF files leave in the hardware profile.
  const char* services = "SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current\\System\\CurrentControlSet\\Services\\";
  for (const char* service : {"auxdispproduct\\DEVICE0", "auxdispproductmirr\\DEVICE0"}) {
    registry.CreateLocalMachineKey((std::string(services) + service).c_str());
  }
  registry.SetText(kSimBulkDriverKey, "DeviceDesc", "@oem3.inf,%vexa.devicedesc%;Vexa USB Device");
  const bool windows64 = system.Windows64();
  for (const char* key : {"SOFTWARE\\Microsoft\\Direct3D\\Drivers", "SOFTWARE\\Microsoft\\DirectDraw"}) {
    registry.CreateLocalMachineKey(key);
  }
  // Only 64-bit Windows gets the Wow6432Node copies of the Direct3D and DirectDraw keys.
  if (windows64) {
    for (const char* key : {"SOFTWARE\\Wow6432Node\\Microsoft\\Direct3D\\Drivers",
                            "SOFTWARE\\Wow6432Node\\Microsoft\\DirectDraw"}) {
      registry.CreateLocalMachineKey(key);
    }
  }

  drives.AddDrive('A', kDriveRemovable);
  drives.AddDrive('C', kDriveFixed);
  drives.AddDrive('D', kDriveCdRom);

  // The system folder is redirected for a 32-bit program on 64-bit Windows before any file below
  // is added under the Windows directory.
  if (bitness == SimBitness::Windows64Program32) files.RedirectSystemFolder(*system.windowsDirectory);

  AddFile(files, processes.programPath);
  for (const char* name : {"usbvexadisplay.inf", "auxdispmirr.inf", "reboot.exe", "..\\uninstall.exe"}) {
    AddFile(files, name);
  }
  const std::string windowsDirectory = *system.windowsDirectory;
  // On 64-bit Windows the driver files carry the prefix, e.g. the windows directory followed by
  // \system32\drivers\64auxdispmirr.sys; otherwise the name is just auxdispmirr.sys.
  const std::string prefix = windows64 ? "64" : "";
  for (const std::string stem : {"auxdispmirr", "auxdisp"}) {
    AddFile(files, windowsDirectory + "\\system32\\drivers\\" + prefix + stem + ".sys");
    AddFile(files, windowsDirectory + "\\system32\\" + prefix + stem + ".dll");
  }
  // The display INF is the Vista one on 64-bit Windows and the XP one otherwise; auxdispmirr.inf
  // is present in both cases.
  for (const char* inf : {"auxdispmirr.inf", windows64 ? "auxdisp_vista.inf" : "auxdisp_xp.inf"}) {
    AddFile(files, windowsDirectory + "\\inf\\" + inf);
  }

  const SimDevconParts devconParts{usb, registry, display, files, system};
  processes.Install("devcon_i386.exe", SimDevcon(devconParts, "devcon_i386.exe", false));
  // The amd64 devcon is installed with needs64, so starting it on 32-bit Windows fails with
  // kErrorBadExeFormat.
  processes.Install("devcon_amd64.exe", SimDevcon(devconParts, "devcon_amd64.exe", true), true);
  for (const char* handOver : {"..\\uninstall.exe", "c:\\reboot.exe"}) {
    // The uninstaller and the reboot program are installed as programs that do nothing, so
    // starting them succeeds and leaves exit code 0.
    processes.Install(handOver, [](SimProgramRun&) {});
  }
}

std::shared_ptr<SimUsbDevice> SimPc::PlugDevice(SimUsbDeviceConfig config) {
  // The letter is read before config is moved into the device.
  const char diskLetter = config.diskLetter;
  auto device = std::make_shared<SimUsbDevice>(std::move(config), &clock);
  usb.Attach(device);
  drives.AddDeviceDisk(diskLetter, device);
  return device;
}

std::string SimPc::OpenResources() const {
  std::string open;
  // Each kind of leftover adds its own phrase with a leading space, e.g. " pipe handles mapped
  // views".
  if (usb.OpenHandleCount() != 0) open += " pipe handles";
  if (files.OpenHandleCount() != 0) open += " file handles";
  if (files.MappedViewCount() != 0) open += " mapped views";
  return open;
}

}  // namespace vexa::sim
