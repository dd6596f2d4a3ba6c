/*
 * Drives the program's display-mode commands through a simulated dialog and display. The commands
 * switch the primary display to a one-to-one resolution and restore the saved mode on full-screen
 * mirror. The tests also cover display changes made from outside and the case where the capture
 * engine did not start. ProgramRig supplies the simulated PC, dialog, device, desktop and log.
 * Most tests deliver messages, run the program's loop, and then inspect the requests the display
 * received, the UI and capture state, and the debug output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/shell/program_rig.h"

namespace vexa::test {
namespace {

class DisplayModeTest : public testing::Test, public ProgramRig {
 protected:
  DisplayModeTest() { PlugDisk(); }

  int DisplayChangesHandled() const { return dialog.HandledCount(kWmDisplayChange); }
  // A restart is counted by the banner written to the debug output; each search resumes one
  // character after the previous match.
  size_t Restarts() const { return Count(pc.debugger.Text(), "=====WM_DISPLAYCHANGE =====\r\n"); }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

// Builds the exact request the display is expected to receive, since the recorded primary-display
// requests are compared by equality.
DevMode Request(uint32_t fields, uint32_t width, uint32_t height, uint32_t bits, uint32_t frequency) {
  DevMode mode;
  mode.size = 156;
  mode.fields = fields;
  mode.pelsWidth = width;
  mode.pelsHeight = height;
  mode.bitsPerPel = bits;
  mode.displayFrequency = frequency;
  return mode;
}

TEST(DisplayMode, OneToOneAndBackWithExactRequests) {
  struct Case {
    const char* name;
    bool readable;  // the primary display's current mode can be read
    std::vector<DevMode> requests;
  };
  const std::vector<Case> cases = {
      {"readable",
       true,
       {Request(0x1C0020, 640, 480, 32, 60), Request(0x5C0000, 1024, 768, 32, 60)}},
      // Nothing read, nothing saved: the 1:1 request carries no size, and the restore request none either.
      {"unreadable", false, {Request(0x1C0020, 0, 0, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case, so the display's readability and the recorded requests start
    // anew.
    ProgramRig rig;
    rig.PlugDisk();
    rig.pc.display.FailCurrentSettings(!c.readable);
    rig.dialog.Deliver(kWmCommand, IDC_BUTTON1);
    // Checked through dialog.Do after the one-to-one command. The saved mode holds the original
    // 1024 by 768 at 60 Hz and 32 bits, or all zeros when the mode could not be read. The engine
    // holds the same values and is marked as not at its original resolution. The restore request
    // later carries these values back.
    rig.dialog.Do([&] {
      EXPECT_EQ(rig.program->Ui().oneToOneActive, 1);
      const SavedMode& saved = rig.program->Ui().savedMode;
      const std::vector<int32_t> expected =
          c.readable ? std::vector<int32_t>{1024, 768, 60, 32} : std::vector<int32_t>{0, 0, 0, 0};
      EXPECT_EQ((std::vector<int32_t>{saved.width, saved.height, saved.frequency, saved.bitsPerPel}), expected);
      const CaptureState& engine = rig.program->Capture();
      EXPECT_EQ(engine.atOriginalResolution.load(), 0);
      const SavedMode inEngine = engine.SavedOriginalMode();
      EXPECT_EQ((std::vector<int32_t>{inEngine.width, inEngine.height, inEngine.frequency, inEngine.bitsPerPel}),
                expected);
      EXPECT_FALSE(rig.dialog.Visible());
    });
    rig.dialog.Deliver(kWmCommand, SWM_MIRROR_FULL_SCREEN);
    rig.RunProgram();
    EXPECT_EQ(rig.PrimaryRequests(), c.requests);
    EXPECT_EQ(rig.program->Ui().oneToOneActive, 0);
    EXPECT_EQ(rig.program->Ui().fullScreenRequested, 0);
    EXPECT_EQ(rig.program->Ui().suppressDisplayChange, 0);
    EXPECT_EQ(rig.program->Capture().atOriginalResolution.load(), 1);
    // Dynamic changes, not stored in the registry.
    for (const auto& change : rig.pc.display.Changes()) {
      if (change.deviceName.empty()) {
        EXPECT_EQ(change.flags, 0u);
      }
    }
    EXPECT_EQ(rig.dialog.EndCount(), 0);
  }
}

TEST_F(DisplayModeTest, TheModeSwitchesRestartStreamingOnceEach) {
  dialog.Deliver(kWmCommand, SWM_ONE_TO_ONE);
  // The one-to-one switch has taken effect before the mirror command is delivered: the primary
  // display is 640 wide by then.
  dialog.Do([&] { EXPECT_EQ(pc.display.PrimaryMode().pelsWidth, 640u); });
  dialog.Deliver(kWmCommand, IDC_MIRROR_FULL_SCREEN);
  RunProgram();
  // Each request's own display change came while it was suppressed.
  EXPECT_EQ(DisplayChangesHandled(), 2);
  EXPECT_EQ(Restarts(), 0u);
  EXPECT_EQ(pc.display.PrimaryMode().pelsWidth, 1024u);
  const std::string debug = pc.debugger.Text();
  EXPECT_NE(debug.find("IDC_BUTTON1 \r\n"), std::string::npos);
  EXPECT_NE(debug.find("======= OnButton2 ========= \r\n====== change resloution mirror========= \r\n"),
            std::string::npos);
  EXPECT_EQ(program->Ui().needFullStart, 0);
  // Streaming runs on at the restored size.
  EXPECT_EQ(desktop.TrayIcon()->iconResource, IDI_TRAY_ACTIVE);
}

TEST_F(DisplayModeTest, FullScreenMirrorWhileNotInOneToOneOnlyHides) {
  dialog.Deliver(kWmCommand, IDC_MIRROR_FULL_SCREEN);
  RunProgram();
  // Without an active one-to-one mode there is nothing to restore, so no request reaches the
  // display; the dialog only hides and the full-screen flag is set.
  EXPECT_TRUE(PrimaryRequests().empty());
  EXPECT_FALSE(dialog.Visible());
  EXPECT_EQ(program->Ui().fullScreenRequested, 1);
}

TEST_F(DisplayModeTest, ADisplayChangeFromOutsideRestartsStreaming) {
  // A display change the program did not request is not suppressed, so it causes exactly one
  // restart and leaves needFullStart cleared.
  dialog.Deliver(kWmDisplayChange, 32, 0);
  RunProgram();
  EXPECT_EQ(Restarts(), 1u);
  EXPECT_EQ(program->Ui().needFullStart, 0);
  EXPECT_EQ(desktop.TrayIcon()->iconResource, IDI_TRAY_ACTIVE);
  // The buttons are updated in every case, and the message goes on.
  EXPECT_EQ(log.Matching("EnableControl").size(), 6u);
  EXPECT_EQ(std::count_if(dialog.DefaultProcessed().begin(), dialog.DefaultProcessed().end(),
                          [](const sim::SimMessage& m) { return m.message == kWmDisplayChange; }),
            1);
}

TEST_F(DisplayModeTest, ADisplayChangeWithTheDeviceGoneEndsTheProgram) {
  dialog.Do([&] { device->Unplug(); });
  dialog.Deliver(kWmDisplayChange, 32, 0);
  RunProgram();
  // With the device gone, the change shows a single message with the original-resolution text, and
  // the program exits once.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Original Resolution"}));
  ExpectOneExit();
}

TEST_F(DisplayModeTest, TheModeCommandsDoNothingWithoutTheEngine) {
  // Pointing the codec library at a path that does not exist makes the engine fail to start, as
  // the console line checked at the end shows; every mode command and the display change are then
  // ignored.
  pc.libraries.InstallHostLibrary(kCodecLibraryName, "/nonexistent/librastrum.so");
  for (uint32_t command : {static_cast<uint32_t>(IDC_BUTTON1), SWM_ONE_TO_ONE,
                           static_cast<uint32_t>(IDC_MIRROR_FULL_SCREEN), SWM_MIRROR_FULL_SCREEN}) {
    dialog.Deliver(kWmCommand, command);
  }
  dialog.Deliver(kWmDisplayChange, 32, 0);
  RunProgram();
  EXPECT_TRUE(PrimaryRequests().empty());
  EXPECT_TRUE(dialog.Visible());
  EXPECT_EQ(program->Ui().oneToOneActive, 0);
  EXPECT_EQ(program->Ui().fullScreenRequested, 0);
  EXPECT_EQ(Restarts(), 0u);
  EXPECT_EQ(dialog.EndCount(), 0);
  EXPECT_EQ(pc.console.Text().find("InitCapture  fail!\n") != std::string::npos, true);
}

}  // namespace
}  // namespace vexa::test
