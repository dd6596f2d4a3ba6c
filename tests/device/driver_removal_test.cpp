/*
 * Tests the removal side. UninstallDrivers removes the mirror through a batch file and deletes its
 * driver files. It then hands over to the package uninstaller and starts a command that deletes
 * the running program. DriverBatch's delete and remove helpers are also tested on their own. So is
 * SetGraphicsEmulation, which writes Direct3D and DirectDraw flags only under keys that exist,
 * using the Wow6432node paths on 64-bit Windows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/device/driver_rig.h"

namespace vexa {
namespace {

using sim::SimBitness;

using RemovalRig = DriverRig;

// On 64-bit Windows the .sys and .dll names gain a "64" prefix while the INF name stays. The
// removal line passes -r, and the virtual display is left installed.
TEST(DriverRemoval, UninstallRemovesTheMirrorDeletesItsFilesAndHandsOver) {
  struct Case {
    SimBitness bitness;
    const char* line;
    const char* prefix;
  };
  const Case cases[] = {
      {SimBitness::Windows32, "devcon_i386.exe remove -r Farrowtech_auxdispproductmirr\r\n", ""},
      {SimBitness::Windows64Program32, "devcon_amd64.exe remove -r Farrowtech_auxdispproductmirr\r\n", "64"},
      {SimBitness::Windows64Program64, "devcon_amd64.exe remove -r Farrowtech_auxdispproductmirr\r\n", "64"},
  };
  for (const Case& c : cases) {
    RemovalRig rig(c.bitness);
    const std::string prefix = c.prefix;
    const std::vector<std::string> driverFiles = {"C:\\WINDOWS\\inf\\auxdispmirr.inf",
                                                  "C:\\WINDOWS\\system32\\drivers\\" + prefix + "auxdispmirr.sys",
                                                  "C:\\WINDOWS\\system32\\" + prefix + "auxdispmirr.dll"};
    for (const std::string& file : driverFiles) ASSERT_TRUE(rig.pc.files.Exists(file)) << file;

    // UninstallDrivers returns 0 once the handover has started.
    EXPECT_EQ(rig.check.UninstallDrivers(), 0);

    EXPECT_EQ(rig.FileText("install_auxdisp.bat"), c.line);
    EXPECT_EQ(rig.pc.display.Find(kMirrorDisplayString), nullptr);
    EXPECT_NE(rig.pc.display.Find(kVirtualDisplayString), nullptr);
    std::vector<std::string> deletes = rig.pc.files.DeleteRequests();
    // After the three driver files in order comes a fourth delete request, and the program file is
    // gone.
    ASSERT_EQ(deletes.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(deletes.begin(), deletes.begin() + 3), driverFiles);
    for (const std::string& file : driverFiles) EXPECT_FALSE(rig.pc.files.Exists(file)) << file;
    EXPECT_FALSE(rig.pc.files.Exists(rig.pc.processes.programPath));

    // Three processes start: the batch, the uninstaller (resumed, without pipes, at idle
    // priority), and a shell command that deletes the program by its short path. Meanwhile the
    // program raises its own priority to high twice.
    const auto started = rig.pc.processes.Started();
    ASSERT_EQ(started.size(), 3u);
    EXPECT_EQ(started[0].commandLine, "install_auxdisp.bat");
    EXPECT_EQ(started[1].commandLine, "..\\uninstall.exe");
    EXPECT_FALSE(started[1].piped);
    EXPECT_TRUE(started[1].resumed);
    EXPECT_EQ(started[1].priorityClass, kIdlePriorityClass);
    EXPECT_TRUE(started[2].commandLine.ends_with(" /c del C:\\PROGRA~1\\VEXADI~1\\VEXADI~1.EXE"));
    // The uninstaller's attributes are reset to normal, and it is the first such request.
    EXPECT_EQ(rig.pc.files.NormalAttributeRequests().at(0), "..\\uninstall.exe");
    EXPECT_EQ(rig.pc.processes.OwnPriorityChanges(), (std::vector<uint32_t>{kHighPriorityClass, kHighPriorityClass}));

    const auto& shown = rig.pc.messageBoxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Please wait...");
    EXPECT_EQ(shown[0].title, "Uninstall");
  }
}

// Without the uninstaller, the call returns the file-not-found code after the mirror batch has
// already run. The program file stays and no box is shown.
TEST(DriverRemoval, WithoutThePackageUninstallerNothingMoreHappens) {
  RemovalRig rig;
  rig.pc.processes.Uninstall("..\\uninstall.exe");
  EXPECT_EQ(rig.check.UninstallDrivers(), static_cast<int>(kErrorFileNotFound));
  EXPECT_TRUE(rig.pc.files.Exists(rig.pc.processes.programPath));
  EXPECT_TRUE(rig.pc.messageBoxes.Shown().empty());
  EXPECT_EQ(rig.pc.processes.CommandLines(), std::vector<std::string>{"install_auxdisp.bat"});
}

TEST(DriverRemoval, DriverFilePathsThatWouldNotFitAreNotUsed) {
  RemovalRig rig;
  // 237 characters: the INF path still fits in 260, the others don't.
  const std::string windows = "C:\\" + std::string(234, 'w');
  // The path is "C:\" plus 234 characters, 237 in all. The INF path comes to 257 and fits in 260.
  // The .sys path comes to 270 and the .dll path to 262, so both are skipped.
  rig.pc.system.windowsDirectory = windows;
  rig.batch.DeleteDriverFiles(kMirrorInf, kMirrorDriverStem);
  EXPECT_EQ(rig.pc.files.DeleteRequests(), std::vector<std::string>{windows + "\\inf\\auxdispmirr.inf"});
  // With no Windows directory nothing more is deleted, and the count stays at the earlier one.
  rig.pc.system.windowsDirectory.reset();
  rig.batch.DeleteDriverFiles(kMirrorInf, kMirrorDriverStem);
  EXPECT_EQ(rig.pc.files.DeleteRequests().size(), 1u);
}

// A recursion flag of 0 leaves an empty field between two blanks. The batch still runs and removes
// the virtual display.
TEST(DriverRemoval, ARemovalLineWithoutRecursionKeepsBothBlanks) {
  RemovalRig rig;
  EXPECT_EQ(rig.batch.RemoveDevice("remove.bat", "Farrowtech_auxdispproduct", 0), 1);
  EXPECT_EQ(rig.FileText("remove.bat"), "devcon_i386.exe remove  Farrowtech_auxdispproduct\r\n");
  EXPECT_EQ(rig.pc.display.Find(kVirtualDisplayString), nullptr);
}

TEST(DriverRemoval, RemovalBatchFailures) {
  RemovalRig rig;
  // A batch that cannot be opened returns 0 and shows a box with the rig's title. No process is
  // started.
  rig.pc.files.FailOpen("install_auxdisp.bat");
  EXPECT_EQ(rig.batch.RemoveDevice("install_auxdisp.bat", kMirrorHardwareId, 1), 0);
  EXPECT_EQ(rig.pc.messageBoxes.Shown().at(0).text, "Cann't open install_auxdisp.bat");
  EXPECT_EQ(rig.pc.messageBoxes.Shown().at(0).title, kTestTitle);
  // The uninstaller's variant shows plain boxes.
  PlatformProbes uninstaller(rig.Probes(), ProgramVariant{});
  DriverBatch plain({rig.pc.files, rig.pc.files, rig.pc.system, rig.pc.messageBoxes}, uninstaller, false);
  EXPECT_EQ(plain.RemoveDevice("install_auxdisp.bat", kMirrorHardwareId, 1), 0);
  EXPECT_EQ(rig.pc.messageBoxes.Shown().at(1).title, "Error");
  EXPECT_TRUE(rig.pc.processes.Started().empty());
}

// Each case runs with the flag on and off. Every write carries that value: Direct3D gets
// SoftwareOnly and DirectDraw gets EmulationOnly. Each key found adds one debugger line.
TEST(GraphicsEmulation, WritesOnlyWhereTheKeysExist) {
  struct Case {
    const char* name;
    SimBitness bitness;
    std::vector<const char*> deletedKeys;
    std::vector<std::pair<std::string, std::string>> writes;
    const char* debugger;
  };
  const std::string d3d = "SOFTWARE\\Microsoft\\Direct3D\\Drivers";
  const std::string ddraw = "SOFTWARE\\Microsoft\\DirectDraw";
  const std::string d3d64 = "SOFTWARE\\Wow6432node\\Microsoft\\Direct3D\\Drivers";
  const std::string ddraw64 = "SOFTWARE\\Wow6432node\\Microsoft\\DirectDraw";
  const std::vector<Case> cases = {
      {"32-bit",
       SimBitness::Windows32,
       {},
       {{d3d, "SoftwareOnly"}, {ddraw, "EmulationOnly"}},
       "====== 32 direct 3d ok ======== \r\n====== 32 direct ok= 3 ======== \r\n"},
      {"WOW64",
       SimBitness::Windows64Program32,
       {},
       {{d3d64, "SoftwareOnly"}, {ddraw64, "EmulationOnly"}},
       "====== 64 direct 3d ok ======== \r\n====== 64 direct draw ok ======== \r\n"},
      {"64-bit build",
       SimBitness::Windows64Program64,
       {},
       {{d3d64, "SoftwareOnly"}, {ddraw64, "EmulationOnly"}},
       "====== 64 direct 3d ok ======== \r\n====== 64 direct draw ok ======== \r\n"},
      {"no Direct3D key",
       SimBitness::Windows32,
       {"SOFTWARE\\Microsoft\\Direct3D"},
       {{ddraw, "EmulationOnly"}},
       "====== 32 direct ok= 3 ======== \r\n"},
      {"no keys", SimBitness::Windows32, {"SOFTWARE\\Microsoft\\Direct3D", "SOFTWARE\\Microsoft\\DirectDraw"}, {}, ""},
  };
  for (const Case& c : cases) {
    for (const int on : {1, 0}) {
      // A fresh rig per pass keeps the writes and debugger text of one pass from adding to the
      // next.
      RemovalRig rig(c.bitness);
      for (const char* key : c.deletedKeys) rig.pc.registry.DeleteKey(key);
      rig.check.SetGraphicsEmulation(on);
      std::vector<std::pair<std::string, std::string>> writes;
      for (const auto& write : rig.pc.registry.Writes()) {
        writes.emplace_back(write.keyPath, write.valueName);
        EXPECT_EQ(write.value, static_cast<uint32_t>(on)) << c.name;
      }
      EXPECT_EQ(writes, c.writes) << c.name;
      EXPECT_EQ(rig.pc.debugger.Text(), c.debugger) << c.name;
      // Deleted keys stay absent, so the function never creates a key it did not find.
      for (const char* key : c.deletedKeys) EXPECT_FALSE(rig.pc.registry.KeyExists(key)) << c.name;
    }
  }
}

TEST(GraphicsEmulation, AFailedDirect3DWriteStopsBeforeDirectDraw) {
  RemovalRig rig;
  // The first write fails, so nothing is recorded, no debugger line is written and DirectDraw is
  // never tried.
  rig.pc.registry.FailDwordWritesAfter(0);
  rig.check.SetGraphicsEmulation(1);
  EXPECT_TRUE(rig.pc.registry.Writes().empty());
  EXPECT_EQ(rig.pc.debugger.Text(), "");
}

}  // namespace
}  // namespace vexa
