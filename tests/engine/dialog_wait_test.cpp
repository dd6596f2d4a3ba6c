#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "engine_fixture.h"
#include "fake_codec.h"
#include "watchdog.h"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// One run of the program's engine over the test's PC, so a test can end it
// as the program would.
struct Program {
  Program(const EnginePorts& ports, sim::SimPc& pc)
      : display({pc.display, pc.display, pc.registry, pc.console, pc.messageBoxes}, state.displayMode, false),
        engine(ports, state, settings, display) {
    settings.screenWidth = 800;
    settings.screenHeight = 480;
    settings.outputNotYuv = 1;
    settings.settingsValid = 1;
  }
  CaptureState state;
  AppSettings settings;
  DisplayControl display;
  CaptureEngine engine;
};

// The capture thread waits inside a synchronous message for the dialog's
// thread; whatever the dialog's thread waits for meanwhile must let it through.
class DialogWaitTest : public EngineTest {
 protected:
  void SetUp() override {
    pc.libraries.InstallSymbols(kCodecLibraryName, fake.Symbols());
    dialog = windows.OpenWindow([this](const sim::SimMessage& message) {
      if (message.message == WM_ORG_RESOLUTION) ++lostMessages;
      if (message.message == kWmDisplayChange && displayChange) displayChange();
      return 0;
    });
  }

  bool Stream(Program& program) {
    program.engine.RememberOriginalMode(1, 0, 0, 0, 0);
    if (program.engine.InitCapture(dialog) == 0 || !mirror.Paint(0) || program.engine.StartCapture() == 0) return false;
    program.engine.FinishCaptureStart();
    return true;
  }

  FakeCodec fake;
  OsHandle dialog = 0;
  int lostMessages = 0;
  std::function<void()> displayChange;
};

struct ExitCase {
  const char* name;
  std::function<void(std::unique_ptr<Program>&, OsHandle)> end;
};

void PrintTo(const ExitCase& exit, std::ostream* out) { *out << exit.name; }

class ExitAfterLossTest : public DialogWaitTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitAfterLossTest, EndsWithoutTheDialogPumpingFirst) {
  auto program = std::make_unique<Program>(Ports(), pc);
  auto device = pc.PlugDevice();
  ASSERT_TRUE(Stream(*program));
  device->Unplug();
  ASSERT_TRUE(windows.WaitForMessage(20000)) << "the thread reports the lost device";
  {
    Watchdog watchdog(5s, [&] { windows.CloseWindow(dialog); });
    GetParam().end(program, dialog);
    EXPECT_TRUE(watchdog.Done()) << "the dialog's thread waited for a thread that waited for it";
  }
  EXPECT_EQ(lostMessages, 1) << "the message is handled while the engine waits for the thread";
  program.reset();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ExitAfterLossTest,
    testing::Values(ExitCase{"Destroy", [](std::unique_ptr<Program>& program, OsHandle) { program.reset(); }},
                    ExitCase{"ReleaseThenInit",
                             [](std::unique_ptr<Program>& program, OsHandle dialog) {
                               program->engine.ReleaseCapture();
                               EXPECT_EQ(program->engine.InitCapture(dialog), 1);
                             }}),
    [](const testing::TestParamInfo<ExitCase>& param) { return std::string(param.param.name); });

// In the 1:1 mode the thread puts the desktop back into its saved mode when
// the device stops taking frames; Windows announces that change to the
// dialog, whose handler holds the thread and restarts streaming.
TEST_F(DialogWaitTest, TheDialogCanHoldTheThreadWhileItsModeRestoreIsAnnounced) {
  pc.display.AnnounceChangesTo(windows);
  auto device = pc.PlugDevice();
  Program program(Ports(), pc);
  int displayChanges = 0;
  displayChange = [&] {
    ++displayChanges;
    program.engine.PauseCapture();
    if (program.engine.StartCapture() != 0) program.engine.FinishCaptureStart();
    program.engine.ResumeCapture();
  };
  ASSERT_TRUE(Stream(program));
  // The saved mode differs in its refresh rate only, so the frame file keeps its size.
  program.engine.RememberOriginalMode(0, 1920, 1080, 75, 32);
  ASSERT_TRUE(WaitUntil([&] { return device->WriteSizes().size() >= 4; }));
  device->Unplug();
  {
    // The handler is already running, so only a pause acknowledged on the
    // stuck thread's behalf lets the two go.
    Watchdog watchdog(10s, [&] { program.state.worker->pauseState = kPaused; });
    const bool reported = WaitUntil([&] {
      windows.PumpMessages();
      return lostMessages != 0;
    });
    EXPECT_TRUE(watchdog.Done()) << "the dialog and the thread waited for each other";
    EXPECT_TRUE(reported) << "the next failed frame reports the lost device";
  }
  EXPECT_EQ(displayChanges, 1);
  EXPECT_EQ(pc.display.PrimaryMode().displayFrequency, 75u);
  EXPECT_EQ(program.state.atOriginalResolution.load(), 1);
  program.engine.ReleaseCapture();
}

}  // namespace
}  // namespace vexa::test
