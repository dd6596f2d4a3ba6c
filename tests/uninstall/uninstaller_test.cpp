/*
 * Runs the Uninstaller over a simulated PC and checks its effects: device removal through a batch
 * file run twice, deletion of six driver files picked by bitness and Windows version, a copy of
 * reboot.exe at c:\, a hand-over file holding the uninstaller's own path, and two detached starts.
 * UninstallRig builds the PC with every candidate driver file present and wires the simulated
 * services into each run. Parameter tables cover the bitness and version cases and a set of
 * failures, all of which must still end with exit code 0.
 */
#include "uninstall/uninstaller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/sim_pc.h"

namespace vexa {
namespace {

using sim::SimBitness;

// Path the simulated process reports as its own; the hand-over file must hold exactly this text.
const std::string kUninstallerPath = std::string(sim::kSimWorkDir) + "\\uninstall.exe";
constexpr char kWindows[] = "C:\\WINDOWS";
constexpr char kBatch[] = "install_auxdisp.bat";
// Content of the rig's reboot.exe, so a copy at c:\reboot.exe can be told from a foreign file by
// its bytes.
constexpr char kRebootBytes[] = "MZ reboot";

// File contents compare as bytes; no terminating zero is added.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Every driver file name either bitness could leave, in the real system
// folder and in the one a 32-bit program's view is redirected to, so a
// deletion of the wrong one shows.
std::vector<std::string> CandidateDriverFiles() {
  // 3 inf files, plus 2 folders by 2 prefixes by 2 stems by 2 kinds, gives 19 paths.
  std::vector<std::string> paths;
  for (const char* inf : {"auxdispmirr.inf", "auxdisp_vista.inf", "auxdisp_xp.inf"}) {
    paths.push_back(std::string(kWindows) + "\\inf\\" + inf);
  }
  // Each literal becomes a std::string so kWindows + folder concatenates.
  for (const std::string folder : {"\\system32\\", "\\SysWOW64\\"}) {
    for (const std::string prefix : {"", "64"}) {
      for (const std::string stem : {"auxdispmirr", "auxdisp"}) {
        paths.push_back(kWindows + folder + "drivers\\" + prefix + stem + ".sys");
        paths.push_back(kWindows + folder + prefix + stem + ".dll");
      }
    }
  }
  return paths;
}

// The six files the uninstaller deletes, in its order.
std::vector<std::string> DeletedDriverFiles(const std::string& prefix, const std::string& virtualInf) {
  const std::string w = kWindows;
  // The order matters because the test compares the delete requests with this list exactly. The
  // mirror inf name is fixed, the other inf depends on the version, and every file path is under
  // system32.
  return {w + "\\inf\\auxdispmirr.inf",
          w + "\\system32\\drivers\\" + prefix + "auxdispmirr.sys",
          w + "\\system32\\" + prefix + "auxdispmirr.dll",
          w + "\\inf\\" + virtualInf,
          w + "\\system32\\drivers\\" + prefix + "auxdisp.sys",
          w + "\\system32\\" + prefix + "auxdisp.dll"};
}

struct UninstallRig {
  // Defaults to a 32-bit program on 32-bit Windows.
  explicit UninstallRig(SimBitness bitness = SimBitness::Windows32) : pc(bitness) {
    pc.clock.UseVirtualTime();
    pc.processes.programPath = kUninstallerPath;
    pc.files.WriteContents(kUninstallerPath, Bytes("MZ"));
    pc.files.WriteContents("reboot.exe", Bytes(kRebootBytes));
    // Each driver file holds its own path, so a file surviving in the wrong place is identified by
    // its content.
    for (const std::string& path : CandidateDriverFiles()) pc.files.WriteContents(path, Bytes(path));
  }

  // A fresh Uninstaller is built per call over the same simulated PC, so files written in one run
  // stay for the next. processes and files are passed twice each, filling two roles among the
  // uninstaller's services.
  int Run() {
    Uninstaller uninstaller(
        {pc.system, pc.processes, pc.processes, pc.files, pc.files, pc.messageBoxes, pc.console, pc.debugger});
    return uninstaller.Run();
  }

  // The disk as it is, whatever the program's view of it.
  bool OnDisk(const std::string& path) const { return pc.files.Exists(path); }
  // Keeps the order of CandidateDriverFiles, so the result can be compared with a list built in
  // that order.
  std::vector<std::string> DriverFilesLeft() const {
    std::vector<std::string> left;
    for (const std::string& path : CandidateDriverFiles()) {
      if (OnDisk(path)) left.push_back(path);
    }
    return left;
  }
  // Only starts without a pipe are kept; the batch file runs are piped and so left out.
  std::vector<std::string> DetachedStarts() const {
    std::vector<std::string> lines;
    for (const sim::SimStartedProcess& started : pc.processes.Started()) {
      if (!started.piped) lines.push_back(started.commandLine);
    }
    return lines;
  }
  // Looks the device up by its device string.
  bool DisplayPresent(const sim::SimDisplayDevice& device) {
    return pc.display.Find(device.info.deviceString) != nullptr;
  }

  sim::SimPc pc;
};

// tool is the device tool expected in the commands, prefix the name prefix of the deleted driver
// files, virtualInf the second inf deleted, and versionLine the exact console output.
struct BitnessCase {
  const char* name;
  SimBitness bitness;
  std::optional<WindowsVersion> version;
  const char* tool;
  const char* prefix;
  const char* virtualInf;
  const char* versionLine;
};

// Gives gtest the case name to print instead of the struct's bytes.
void PrintTo(const BitnessCase& c, std::ostream* os) { *os << c.name; }

class UninstallByBitness : public testing::TestWithParam<BitnessCase> {};

TEST_P(UninstallByBitness, RemovesBothDevicesDeletesTheirFilesAndHandsOver) {
  const BitnessCase& c = GetParam();
  UninstallRig rig(c.bitness);
  rig.pc.system.version = c.version;
  // What the two programs handed over to find when they start.
  std::vector<std::string> seenAtStart;
  // Makes a program body that, when the uninstaller starts it, records the delete count, whether
  // the reboot copy exists and whether the hand-over file holds the path, so the test proves those
  // steps came before the start.
  const auto standIn = [&](const std::string& name) {
    // name is captured by copy because the outer lambda's parameter is gone when the body runs.
    return [&, name](sim::SimProgramRun&) {
      seenAtStart.push_back(
          name + ": " + std::to_string(rig.pc.files.DeleteRequests().size()) + " deleted, copy " +
          (rig.OnDisk("c:\\reboot.exe") ? "made" : "missing") + ", hand-over " +
          (rig.pc.files.Contents(kHandOverFile) == Bytes(kUninstallerPath) ? "written" : "not written"));
    };
  };
  // Installed under the command lines the uninstaller starts.
  rig.pc.processes.Install("..\\uninstall.exe", standIn("uninstall"));
  rig.pc.processes.Install("c:\\reboot.exe", standIn("reboot"));

  EXPECT_EQ(rig.Run(), 0);

  const std::string tool = c.tool;
  EXPECT_EQ(rig.pc.processes.InterpretedCommands(),
            (std::vector<std::string>{tool + " remove -r Farrowtech_auxdispproduct",
                                      tool + " remove -r Farrowtech_auxdispproductmirr"}));
  // Only the second command, the mirror removal, stays in the batch file, with a CR LF line end.
  EXPECT_EQ(rig.pc.files.Contents(kBatch), Bytes(tool + " remove -r Farrowtech_auxdispproductmirr\r\n"));
  EXPECT_FALSE(rig.DisplayPresent(sim::VirtualDisplayDevice()));
  EXPECT_FALSE(rig.DisplayPresent(sim::MirrorDisplayDevice()));

  const std::vector<std::string> deleted = DeletedDriverFiles(c.prefix, c.virtualInf);
  EXPECT_EQ(rig.pc.files.DeleteRequests(), deleted);
  // 19 candidates minus the 6 deleted leaves 13 files, including every SysWOW64 one.
  std::vector<std::string> kept;
  for (const std::string& path : CandidateDriverFiles()) {
    if (std::find(deleted.begin(), deleted.end(), path) == deleted.end()) kept.push_back(path);
  }
  EXPECT_EQ(rig.DriverFilesLeft(), kept);

  EXPECT_EQ(rig.pc.files.Contents("c:\\reboot.exe"), Bytes(kRebootBytes));
  const std::vector<sim::SimStartedProcess> started = rig.pc.processes.Started();
  // Two piped runs of the batch file, one per device, come first, then two detached starts.
  ASSERT_EQ(started.size(), 4u);
  EXPECT_TRUE(started[0].piped && started[1].piped);
  EXPECT_EQ(started[0].commandLine, kBatch);
  EXPECT_EQ(started[1].commandLine, kBatch);
  // 2u and 3u convert to size_t for the index.
  for (size_t i : {2u, 3u}) {
    EXPECT_FALSE(started[i].piped);
    EXPECT_TRUE(started[i].resumed);
    EXPECT_EQ(started[i].priorityClass, kIdlePriorityClass);
  }
  EXPECT_EQ(started[2].commandLine, "..\\uninstall.exe");
  EXPECT_EQ(started[3].commandLine, "c:\\reboot.exe");
  // The uninstaller raises its own priority class to high twice.
  EXPECT_EQ(rig.pc.processes.OwnPriorityChanges(), (std::vector<uint32_t>{kHighPriorityClass, kHighPriorityClass}));
  // Both started programs found all six deletes, the copy and the hand-over file already in place.
  EXPECT_EQ(seenAtStart, (std::vector<std::string>{"uninstall: 6 deleted, copy made, hand-over written",
                                                   "reboot: 6 deleted, copy made, hand-over written"}));

  // Exactly the path: no line end, nothing else.
  EXPECT_EQ(rig.pc.files.Contents(kHandOverFile), Bytes(kUninstallerPath));
  // The version line only; the runner writes no log lines and nothing is shown.
  EXPECT_EQ(rig.pc.console.Text(), c.versionLine);
  EXPECT_EQ(rig.pc.debugger.Text(), "");
  EXPECT_TRUE(rig.pc.messageBoxes.Shown().empty());
}

// XP versions 5.x select auxdisp_xp.inf and 6.x select auxdisp_vista.inf. 64-bit Windows selects
// the amd64 tool and the 64 prefix whatever the program's bitness.
INSTANTIATE_TEST_SUITE_P(
    Uninstall, UninstallByBitness,
    testing::Values(BitnessCase{"Xp32", SimBitness::Windows32, WindowsVersion{5, 1}, "devcon_i386.exe", "",
                                "auxdisp_xp.inf", "dwMajorVersion=(5), dwMinorVersion=(1)\n"},
                    BitnessCase{"Seven32", SimBitness::Windows32, WindowsVersion{6, 1}, "devcon_i386.exe", "",
                                "auxdisp_vista.inf", "dwMajorVersion=(6), dwMinorVersion=(1)\n"},
                    // The product on 64-bit Windows: its view of system32 is SysWOW64,
                    // but the drivers it deletes are the real ones.
                    BitnessCase{"Vista32On64", SimBitness::Windows64Program32, WindowsVersion{6, 0}, "devcon_amd64.exe",
                                "64", "auxdisp_vista.inf", "dwMajorVersion=(6), dwMinorVersion=(0)\n"},
                    BitnessCase{"Xp64Program64", SimBitness::Windows64Program64, WindowsVersion{5, 2},
                                "devcon_amd64.exe", "64", "auxdisp_xp.inf", "dwMajorVersion=(5), dwMinorVersion=(2)\n"},
                    BitnessCase{"Seven64Program64", SimBitness::Windows64Program64, WindowsVersion{6, 1},
                                "devcon_amd64.exe", "64", "auxdisp_vista.inf",
                                "dwMajorVersion=(6), dwMinorVersion=(1)\n"},
                    // GetVersionExA failing counts as before Vista, and prints nothing.
                    BitnessCase{"VersionUnknown32On64", SimBitness::Windows64Program32, std::nullopt,
                                "devcon_amd64.exe", "64", "auxdisp_xp.inf", ""}),
    [](const testing::TestParamInfo<BitnessCase>& param) { return std::string(param.param.name); });

struct FailureCase {
  const char* name;
  // Changes the rig before the run to bring about the failure.
  std::function<void(UninstallRig&)> arrange;
  // Texts of the plain boxes shown, in order.
  std::vector<std::string> boxes;
  // Whether devcon's removals reached the devices.
  bool devicesRemoved;
  // Delete requests made by the run, not counting any made by the arrange step.
  size_t driverDeletes;
  std::vector<std::string> detachedStarts;
  bool rebootCopied;
  bool handOver;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UninstallFailures : public testing::TestWithParam<FailureCase> {};

// Every failure is reported at most by a plain box, and the run goes on to
// its end with exit code 0.
TEST_P(UninstallFailures, GoOnToTheEnd) {
  const FailureCase& c = GetParam();
  UninstallRig rig;
  c.arrange(rig);
  // Taken after arrange, so deletions made in setting up the case are not counted.
  const size_t deletesBefore = rig.pc.files.DeleteRequests().size();

  EXPECT_EQ(rig.Run(), 0);

  std::vector<std::string> texts;
  for (const sim::ShownMessage& shown : rig.pc.messageBoxes.Shown()) {
    texts.push_back(shown.text);
    EXPECT_EQ(shown.title, "Error") << "Windows' default title";
    EXPECT_EQ(shown.style, kMbOk);
  }
  EXPECT_EQ(texts, c.boxes);
  // Both devices stay present exactly when the removals did not reach them.
  EXPECT_EQ(rig.DisplayPresent(sim::VirtualDisplayDevice()), !c.devicesRemoved);
  EXPECT_EQ(rig.DisplayPresent(sim::MirrorDisplayDevice()), !c.devicesRemoved);
  EXPECT_EQ(rig.pc.files.DeleteRequests().size() - deletesBefore, c.driverDeletes);
  EXPECT_EQ(rig.DetachedStarts(), c.detachedStarts);
  EXPECT_EQ(rig.pc.files.Contents("c:\\reboot.exe") == Bytes(kRebootBytes), c.rebootCopied);
  EXPECT_EQ(rig.OnDisk(kHandOverFile), c.handOver);
  if (c.handOver) {
    EXPECT_EQ(rig.pc.files.Contents(kHandOverFile), Bytes(rig.pc.processes.programPath));
  }
}

const std::vector<std::string> kBothStarts{"..\\uninstall.exe", "c:\\reboot.exe"};
// Two boxes each, because the batch file is tried once per device.
const std::vector<std::string> kOpenBoxes(2, "Cann't open install_auxdisp.bat");
const std::vector<std::string> kRunBoxes(2, "Cann't run (install_auxdisp.bat), Check if missing.");

// Batch failures leave both devices but still delete the six files. An unknown Windows folder
// deletes none. A missing or unwritable reboot copy means c:\reboot.exe is not started.
INSTANTIATE_TEST_SUITE_P(
    Uninstall, UninstallFailures,
    testing::Values(FailureCase{"BatchFileCannotBeCreated", [](UninstallRig& r) { r.pc.files.FailOpen(kBatch); },
                                kOpenBoxes, false, 6, kBothStarts, true, true},
                    FailureCase{"BatchFileCannotBeStarted",
                                [](UninstallRig& r) { r.pc.processes.FailStart(kBatch, kErrorFileNotFound); },
                                kRunBoxes, false, 6, kBothStarts, true, true},
                    // What devcon does is not looked at: a missing tool shows nothing.
                    FailureCase{"DeviceToolMissing",
                                [](UninstallRig& r) { r.pc.processes.Uninstall("devcon_i386.exe"); },
                                {},
                                false,
                                6,
                                kBothStarts,
                                true,
                                true},
                    FailureCase{"DriverFilesMissing",
                                [](UninstallRig& r) {
                                  // Removes the real files whatever the program's view; the
                                  // uninstaller still requests all six deletes.
                                  for (const std::string& path : CandidateDriverFiles())
                                    r.pc.files.DeleteUnredirected(path.c_str());
                                },
                                {},
                                true,
                                6,
                                kBothStarts,
                                true,
                                true},
                    FailureCase{"WindowsDirectoryUnknown",
                                [](UninstallRig& r) { r.pc.system.windowsDirectory = std::nullopt; },
                                {},
                                true,
                                0,
                                kBothStarts,
                                true,
                                true},
                    // A stale copy from elsewhere is not run.
                    FailureCase{"RebootProgramMissing",
                                [](UninstallRig& r) {
                                  r.pc.files.Delete("reboot.exe");
                                  // A foreign file sits at the copy's path. With no reboot.exe to
                                  // copy, its bytes stay and it is not started.
                                  r.pc.files.WriteContents("c:\\reboot.exe", Bytes("MZ someone else's"));
                                },
                                {},
                                true,
                                6,
                                {"..\\uninstall.exe"},
                                false,
                                true},
                    FailureCase{"RebootCopyCannotBeWritten",
                                [](UninstallRig& r) { r.pc.files.FailOpen("c:\\reboot.exe"); },
                                {},
                                true,
                                6,
                                {"..\\uninstall.exe"},
                                false,
                                true},
                    FailureCase{"PackageUninstallerCannotStart",
                                [](UninstallRig& r) { r.pc.processes.Uninstall("..\\uninstall.exe"); },
                                {},
                                true,
                                6,
                                {"c:\\reboot.exe"},
                                true,
                                true},
                    FailureCase{"RebootCopyCannotStart",
                                [](UninstallRig& r) { r.pc.processes.Uninstall("c:\\reboot.exe"); },
                                {},
                                true,
                                6,
                                {"..\\uninstall.exe"},
                                true,
                                true},
                    FailureCase{"HandOverFileCannotBeCreated",
                                [](UninstallRig& r) { r.pc.files.FailOpen(kHandOverFile); },
                                {},
                                true,
                                6,
                                kBothStarts,
                                true,
                                false},
                    // A path cut to GetModuleFileNameA's buffer would name another file.
                    FailureCase{"OwnPathTooLong",
                                [](UninstallRig& r) {
                                  // 3 + 250 + 14 = 267 characters, past MAX_PATH's 260, so no
                                  // hand-over file is written while the rest still runs.
                                  r.pc.processes.programPath = "C:\\" + std::string(250, 'a') + "\\uninstall.exe";
                                },
                                {},
                                true,
                                6,
                                kBothStarts,
                                true,
                                false}),
    [](const testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// A shorter path must not leave the tail of a longer earlier one: the file is replaced, not
// overwritten in part.
TEST(Uninstall, EachRunReplacesTheHandOverFile) {
  UninstallRig rig;
  rig.pc.files.WriteContents(kHandOverFile, Bytes("D:\\a much longer path an earlier package left\\uninstall.exe\r\n"));
  rig.Run();
  EXPECT_EQ(rig.pc.files.Contents(kHandOverFile), Bytes(kUninstallerPath));
  // The second run writes the path it is started from now, not the earlier one.
  rig.pc.processes.programPath = "E:\\Vexa\\uninstall.exe";
  rig.Run();
  EXPECT_EQ(rig.pc.files.Contents(kHandOverFile), Bytes("E:\\Vexa\\uninstall.exe"));
}

}  // namespace
}  // namespace vexa
