/*
 * Tests PlatformProbes over a simulated PC: the bitness probes, the version log, running commands
 * through MyhellExecute and RunHidden, detached launches and self-deletion. Tests on the fixture
 * use the tray program's probes, and a second PlatformProbes built with a default ProgramVariant
 * stands for the uninstaller. The simulated clock only moves when a command takes time, so clock
 * readings show how long a wait lasted.
 */
#include "device/platform_probes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/device/device_fixture.h"

namespace vexa {
namespace {

using sim::SimBitness;

using PlatformProbesTest = DeviceTest;

// A 32-bit Windows reports no WOW64 and no 64-bit Windows whether or not the kernel offers the
// probe; only a 32-bit program on 64-bit Windows reports 1.
TEST(PlatformProbes, Wow64AndWindows64) {
  struct Case {
    SimBitness bitness;
    bool kernelHasProbe;
    int wow64;
    bool windows64;
  };
  const Case cases[] = {
      {SimBitness::Windows32, true, 0, false},
      {SimBitness::Windows32, false, 0, false},
      {SimBitness::Windows64Program32, true, 1, true},
      {SimBitness::Windows64Program64, true, 0, true},  // a 64-bit process is not under WOW64
  };
  for (const Case& c : cases) {
    DeviceRig rig(c.bitness);
    // Chooses whether the simulated kernel exports IsWow64Process.
    rig.pc.system.kernelHasIsWow64Process = c.kernelHasProbe;
    // The bitness and probe flag are streamed so that a failure names its case.
    EXPECT_EQ(rig.probes.IsWow64(), c.wow64) << static_cast<int>(c.bitness) << c.kernelHasProbe;
    EXPECT_EQ(rig.probes.IsWindows64(), c.windows64) << static_cast<int>(c.bitness) << c.kernelHasProbe;
  }
}

// The extension check returns 0 for every version. The console gets the major and minor numbers
// only when a version is known, and the debugger gets the XP banner for 5.1 and for an unknown
// version and the Vista/W7 banner for 6.0 and 6.1.
TEST(PlatformProbes, ExtensionIsNeverAvailableButTheVersionIsLogged) {
  struct Case {
    std::optional<WindowsVersion> version;
    const char* console;
    const char* debugger;
  };
  const Case cases[] = {
      {WindowsVersion{5, 1}, "dwMajorVersion=(5), dwMinorVersion=(1)\n", "====OS XP==== \r\n"},
      {WindowsVersion{6, 0}, "dwMajorVersion=(6), dwMinorVersion=(0)\n", "====OS VISTA or W7===== \r\n"},
      {WindowsVersion{6, 1}, "dwMajorVersion=(6), dwMinorVersion=(1)\n", "====OS VISTA or W7===== \r\n"},
      {std::nullopt, "", "====OS XP==== \r\n"},
  };
  for (const Case& c : cases) {
    // A fresh rig for each case keeps the console and debugger texts from piling up.
    DeviceRig rig;
    rig.pc.system.version = c.version;
    EXPECT_EQ(rig.probes.IsExtensionAvailable(), 0);
    EXPECT_EQ(rig.pc.console.Text(), c.console);
    EXPECT_EQ(rig.pc.debugger.Text(), c.debugger);
  }
}

// Both variants show the same text, the tray under kTestTitle and the uninstaller under "Error".
// Nothing is started, the clock stays at 0 and the console gets nothing, so a failed start neither
// waits nor logs.
TEST_F(PlatformProbesTest, ACommandThatCannotStartIsReportedWithoutWaiting) {
  PlatformProbes uninstaller(Probes(), ProgramVariant{});
  EXPECT_EQ(probes.MyhellExecute("missing.bat"), 0);
  EXPECT_EQ(uninstaller.MyhellExecute("missing.bat"), 0);
  const auto& shown = pc.messageBoxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, "Cann't run (missing.bat), Check if missing.");
  EXPECT_EQ(shown[0].title, kTestTitle);
  EXPECT_EQ(shown[1].text, shown[0].text);
  EXPECT_EQ(shown[1].title, "Error");
  EXPECT_TRUE(pc.processes.Started().empty());
  EXPECT_EQ(pc.clock.NowMilliseconds(), 0u);
  EXPECT_TRUE(pc.console.Text().empty());
}

TEST_F(PlatformProbesTest, OnlyTheTrayProgramLogsItsRuns) {
  // The batch file holds one line, "tool", which runs the program installed under that name.
  pc.files.WriteContents("tool.bat", {'t', 'o', 'o', 'l', '\r', '\n'});
  pc.processes.Install("tool", [](sim::SimProgramRun& run) { run.output = "done\r\n"; });
  EXPECT_EQ(probes.MyhellExecute("tool.bat"), 1);
  // Only the tray variant writes the start and end lines around a run.
  EXPECT_EQ(pc.console.Text(), "MyhellExecute tool.bat\nMyhellExecute end\n");
  pc.console.Clear();
  PlatformProbes uninstaller(Probes(), ProgramVariant{});
  EXPECT_EQ(uninstaller.MyhellExecute("tool.bat"), 1);
  EXPECT_TRUE(pc.console.Text().empty());
  // Both runs interpreted the batch line, so the uninstaller differs only by not logging.
  EXPECT_EQ(pc.processes.InterpretedCommands(), (std::vector<std::string>{"tool", "tool"}));
}

TEST_F(PlatformProbesTest, OutputBeyondThePipeIsDrainedSoTheCommandEnds) {
  // 100,000 bytes is more than the 64 KiB that RunHidden keeps.
  const std::string lines(100'000, 'x');
  pc.processes.Install("chatty.exe", [&](sim::SimProgramRun& run) { run.output = lines; });
  std::string output;
  uint32_t error = 0;
  // output and error are out-parameters filled by the run.
  ASSERT_TRUE(probes.RunHidden("chatty.exe", output, error));
  // What is kept is capped; the rest was read and dropped.
  EXPECT_EQ(output, lines.substr(0, 64 * 1024));
  // The same program run through MyhellExecute also reports 1, so the wait ends despite the large
  // output.
  EXPECT_EQ(probes.MyhellExecute("chatty.exe"), 1);
}

TEST_F(PlatformProbesTest, ACommandThatWritesNothingGivesAnEmptyText) {
  pc.processes.Install("quiet.exe", [](sim::SimProgramRun& run) { run.milliseconds = 40; });
  // Preset to "stale" so the test shows that RunHidden replaces the text rather than appending to
  // it.
  std::string output = "stale";
  uint32_t error = 0;
  ASSERT_TRUE(probes.RunHidden("quiet.exe", output, error));
  EXPECT_EQ(output, "");
}

TEST_F(PlatformProbesTest, TheEndIsNoticedWhenItHappens) {
  pc.processes.Install("slow.exe", [](sim::SimProgramRun& run) { run.milliseconds = 120; });
  EXPECT_EQ(probes.MyhellExecute("slow.exe"), 1);
  // Exactly 120 ms: the wait returns when the program ends, with no extra polling time.
  EXPECT_EQ(pc.clock.NowMilliseconds(), 120u);
}

TEST_F(PlatformProbesTest, MessagesAreDispatchedWhileACommandRuns) {
  pc.processes.Install("slow.exe", [](sim::SimProgramRun& run) { run.milliseconds = 1000; });
  pc.processes.Install("inner.exe", [](sim::SimProgramRun&) {});
  std::vector<uint64_t> dispatchedAt;
  for (int i = 0; i < 3; ++i) {
    pc.processes.PostMessage([&] { dispatchedAt.push_back(pc.clock.NowMilliseconds()); });
  }
  // A handler may start another command from inside the wait.
  pc.processes.PostMessage([&] { EXPECT_EQ(probes.MyhellExecute("inner.exe"), 1); });
  EXPECT_EQ(probes.MyhellExecute("slow.exe"), 1);
  EXPECT_EQ(pc.processes.DispatchedMessages(), 4u);
  // Waiting messages don't wait for the command's time slices.
  EXPECT_EQ(dispatchedAt, (std::vector<uint64_t>{0, 0, 0}));
  EXPECT_EQ(pc.processes.CommandLines(), (std::vector<std::string>{"slow.exe", "inner.exe"}));
  // The nested inner.exe added no time, so the clock ends at slow.exe's 1000 ms.
  EXPECT_EQ(pc.clock.NowMilliseconds(), 1000u);
}

// Success returns 0 and starts one unpiped, resumed process at the requested priority while
// raising the caller's own priority to high once; a missing program returns kErrorFileNotFound,
// starts nothing and leaves the priority changes at one.
TEST_F(PlatformProbesTest, LaunchDetachedRunsTheProgramAtItsPriority) {
  EXPECT_EQ(probes.LaunchDetached("..\\uninstall.exe", kIdlePriorityClass), 0u);
  const auto started = pc.processes.Started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_FALSE(started[0].piped);
  EXPECT_TRUE(started[0].resumed);
  EXPECT_EQ(started[0].priorityClass, kIdlePriorityClass);
  EXPECT_EQ(pc.processes.OwnPriorityChanges(), std::vector<uint32_t>{kHighPriorityClass});
  EXPECT_TRUE(pc.files.NormalAttributeRequests().empty());

  EXPECT_EQ(probes.LaunchDetached("missing.exe", kIdlePriorityClass), kErrorFileNotFound);
  EXPECT_EQ(pc.processes.Started().size(), 1u);
  EXPECT_EQ(pc.processes.OwnPriorityChanges().size(), 1u);
}

// DeleteSelf starts cmd.exe at normal priority to delete the program's 8.3 short path, asks for
// normal attributes on that same path, raises its own priority to high and returns 0; the program
// file is gone afterwards.
TEST_F(PlatformProbesTest, DeleteSelfHandsItsShortPathToTheInterpreter) {
  ASSERT_TRUE(pc.files.Exists(pc.processes.programPath));
  EXPECT_EQ(probes.DeleteSelf(), 0u);
  const auto started = pc.processes.Started();
  ASSERT_EQ(started.size(), 1u);
  const std::string shortPath = "C:\\PROGRA~1\\VEXADI~1\\VEXADI~1.EXE";
  EXPECT_EQ(started[0].commandLine, "C:\\WINDOWS\\system32\\cmd.exe /c del " + shortPath);
  EXPECT_EQ(started[0].priorityClass, kNormalPriorityClass);
  EXPECT_EQ(pc.files.NormalAttributeRequests(), std::vector<std::string>{shortPath});
  EXPECT_EQ(pc.processes.OwnPriorityChanges(), std::vector<uint32_t>{kHighPriorityClass});
  EXPECT_FALSE(pc.files.Exists(pc.processes.programPath));
}

// A missing interpreter variable and an own path of 303 characters both return 1, a missing own
// file returns 2 and a missing interpreter returns kErrorFileNotFound; no case starts a process.
TEST(PlatformProbes, DeleteSelfFailures) {
  struct Case {
    const char* name;
    std::function<void(sim::SimPc&)> fault;
    uint32_t result;
  };
  const std::vector<Case> cases = {
      {"no interpreter variable", [](sim::SimPc& pc) { pc.processes.environment.clear(); }, 1},
      {"own path too long", [](sim::SimPc& pc) { pc.processes.programPath = "C:\\" + std::string(300, 'a'); }, 1},
      {"own file gone", [](sim::SimPc& pc) { pc.files.Delete(pc.processes.programPath.c_str()); }, 2},
      {"interpreter missing", [](sim::SimPc& pc) { pc.processes.Uninstall(sim::kSimCommandInterpreter); },
       kErrorFileNotFound},
  };
  for (const Case& c : cases) {
    DeviceRig rig;
    // The fault is applied to the fresh rig's PC before DeleteSelf runs.
    c.fault(rig.pc);
    EXPECT_EQ(rig.probes.DeleteSelf(), c.result) << c.name;
    EXPECT_TRUE(rig.pc.processes.Started().empty()) << c.name;
  }
}

}  // namespace
}  // namespace vexa
