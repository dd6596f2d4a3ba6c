// VexaDisplaySim.exe: the tray program with its real windows, tray icon,
// menus, message boxes, settings and language files, over a simulated PC
// that has the package installed and the device plugged in, so the wine
// checks drive the streaming paths without hardware. VEXA_SIM_DEVICE chooses
// the device: "disk" (mass storage, the default), "mini-monitor" or "none".
// When the program has ended, what the device and the display went through,
// and each tray menu as it was built, is written to sim_report.txt in the
// working directory (another process can't read a menu's items under wine).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sim/sim_mirror_driver.h"
#include "platform/sim/sim_pc.h"
#include "platform/win32/win32_gui.h"
#include "platform/win32/win32_pc.h"
#include "shell/vexa_program.h"

namespace {

using vexa::DevMode;
using vexa::SettingsSource;

// The simulated primary display. A change of its mode reaches every window
// of the process as WM_DISPLAYCHANGE from inside the call, as Windows sends
// it, and the mirror driver repaints the frame file at the new size.
class AnnouncingDisplay final : public vexa::DisplaySettings {
 public:
  AnnouncingDisplay(vexa::sim::SimDisplay& display, vexa::sim::SimMirrorDriver& mirror)
      : display_(display), mirror_(mirror) {}

  bool ReadSettings(const char* deviceName, SettingsSource source, DevMode& mode) override {
    return display_.ReadSettings(deviceName, source, mode);
  }
  int32_t ChangeSettings(const char* deviceName, const DevMode& mode, uint32_t flags) override {
    const int32_t result = display_.ChangeSettings(deviceName, mode, flags);
    mirror_.Paint(0);
    if (deviceName == nullptr) {
      const DevMode& now = display_.PrimaryMode();
      Announcement announcement{now.bitsPerPel, MAKELPARAM(now.pelsWidth, now.pelsHeight)};
      EnumWindows(Announce, reinterpret_cast<LPARAM>(&announcement));
    }
    return result;
  }
  int32_t SystemMetric(int index) override { return display_.SystemMetric(index); }

 private:
  struct Announcement {
    WPARAM bitsPerPel;
    LPARAM size;
  };
  static BOOL CALLBACK Announce(HWND window, LPARAM data) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) {
      const auto* announcement = reinterpret_cast<const Announcement*>(data);
      SendMessageA(window, WM_DISPLAYCHANGE, announcement->bitsPerPel, announcement->size);
    }
    return TRUE;
  }

  vexa::sim::SimDisplay& display_;
  vexa::sim::SimMirrorDriver& mirror_;
};

// The real popup menus, with each tracked menu's items noted as
// "text[ grayed][ checked]" joined by " | ", a separator as "-".
class RecordingMenus final : public vexa::PopupMenus {
 public:
  explicit RecordingMenus(vexa::PopupMenus& menus) : menus_(menus) {}

  vexa::OsHandle CreatePopupMenu() override {
    building_.clear();
    return menus_.CreatePopupMenu();
  }
  bool AppendItem(vexa::OsHandle menu, uint32_t flags, uint32_t id, const char* text) override {
    building_.push_back({flags, id, text != nullptr ? text : "", false});
    return menus_.AppendItem(menu, flags, id, text);
  }
  void CheckItem(vexa::OsHandle menu, uint32_t id, uint32_t flags) override {
    for (Item& item : building_) item.checked = item.checked || (item.id == id && (flags & vexa::kMfChecked) != 0);
    menus_.CheckItem(menu, id, flags);
  }
  void TrackPopupMenu(vexa::OsHandle menu, uint32_t flags, vexa::ScreenPoint at, vexa::OsHandle owner) override {
    std::string line;
    for (const Item& item : building_) {
      if (!line.empty()) line += " | ";
      line += (item.flags & vexa::kMfSeparator) != 0 ? "-" : item.text;
      if ((item.flags & vexa::kMfGrayed) != 0) line += " grayed";
      if (item.checked) line += " checked";
    }
    tracked_.push_back(line);
    menus_.TrackPopupMenu(menu, flags, at, owner);
  }
  void DestroyMenu(vexa::OsHandle menu) override { menus_.DestroyMenu(menu); }
  vexa::OsHandle SystemMenu(vexa::OsHandle window) override { return menus_.SystemMenu(window); }

  const std::vector<std::string>& Tracked() const { return tracked_; }

 private:
  struct Item {
    uint32_t flags;
    uint32_t id;
    std::string text;
    bool checked;
  };
  vexa::PopupMenus& menus_;
  std::vector<Item> building_;
  std::vector<std::string> tracked_;
};

std::string DeviceChoice() {
  const char* choice = std::getenv("VEXA_SIM_DEVICE");
  return choice != nullptr ? choice : "disk";
}

void WriteReport(const vexa::sim::SimPc& pc, const vexa::sim::SimUsbDevice* device, const RecordingMenus& menus) {
  // Binary: lines end in LF alone, as the checks compare them.
  FILE* report = std::fopen("sim_report.txt", "wb");
  if (report == nullptr) return;
  std::fprintf(report, "frames shown: %u\n", device != nullptr ? device->FramesShown() : 0u);
  std::fprintf(report, "bad frames: %u\n", device != nullptr ? device->BadFrames() + device->BadHeaders() : 0u);
  std::string commands;
  if (device != nullptr) {
    for (const uint8_t command : device->Commands()) {
      commands += ' ';
      commands += std::to_string(command);
    }
  }
  std::fprintf(report, "device commands:%s\n", commands.c_str());
  for (const auto& change : pc.display.Changes()) {
    if (!change.deviceName.empty()) continue;
    std::fprintf(report, "primary mode request: %u x %u, %u bits, %u Hz, fields 0x%X\n", change.mode.pelsWidth,
                 change.mode.pelsHeight, change.mode.bitsPerPel, change.mode.displayFrequency, change.mode.fields);
  }
  for (const std::string& menu : menus.Tracked()) std::fprintf(report, "tray menu: %s\n", menu.c_str());
  std::fclose(report);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  vexa::sim::SimPc pc(vexa::sim::SimBitness::Windows64Program64);
  DevMode& primary = pc.display.PrimaryMode();
  primary.pelsWidth = 1024;
  primary.pelsHeight = 768;
  primary.bitsPerPel = 32;
  primary.displayFrequency = 60;
  vexa::sim::SimMirrorDriver mirror(pc.files, pc.display);
  mirror.SetDesktop(std::vector<uint8_t>(64 * 48 * 3, 0x80), 64, 48);
  mirror.Paint(0);
  std::shared_ptr<vexa::sim::SimUsbDevice> device;
  const std::string choice = DeviceChoice();
  if (choice != "none") {
    vexa::sim::SimUsbDeviceConfig config;
    config.width = 320;
    config.height = 240;
    config.startInMiniMonitor = choice == "mini-monitor";
    config.bulkAppearsAfterMs = 0;
    device = pc.PlugDevice(config);
  }

  vexa::win32::Win32Pc real;
  vexa::win32::Win32Gui gui;
  AnnouncingDisplay display(pc.display, mirror);
  RecordingMenus menus(gui.menus);
  const vexa::ProgramPorts ports{
      real.profiles,
      real.environment,
      gui.mutexes,
      {pc.system, pc.processes, real.threadMessages, pc.files, real.messageBoxes, real.console, real.debugger},
      {real.libraries, pc.clock, real.console, real.debugger, pc.files, pc.files, display, real.windows,
       real.messageBoxes, pc.usb, pc.usb},
      pc.display,
      pc.drives,
      pc.registry,
      pc.registry,
      pc.consoleRedirect,
      pc.shutdown,
      gui.loop,
      gui.windows,
      gui.trayIcons,
      menus,
      gui.cursor,
      gui.dialogs};
  int exitCode = 0;
  {
    vexa::VexaProgram program(ports);
    exitCode = program.Run(commandLine);
  }
  WriteReport(pc, device.get(), menus);
  return exitCode;
}
