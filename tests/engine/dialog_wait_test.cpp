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

}  // namespace
}  // namespace vexa::test
