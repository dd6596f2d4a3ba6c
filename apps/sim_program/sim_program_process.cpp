/*
 * Runs VexaProgram::Run on a worker thread while the caller plays the user. Start launches the
 * thread, WaitUntilShown polls for the dialog, PressExit posts a click, and Wait joins the thread
 * and reads the exit code the dialog recorded. The query methods read the windows' handled
 * messages, the UI log and the PC's open resources. The destructor posts the end-of-session
 * message until the dialog takes it or the program finishes, then joins.
 */
#include "apps/sim_program/sim_program_process.h"

#include <chrono>

#include "common/resource.h"
#include "common/window_message_ids.h"
#include "platform/text_format.h"
#include "shell/tray_ids.h"

namespace vexa::sim {
namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(1);

}  // namespace

SimProgramProcess::SimProgramProcess(SimPc& pc, SimMirrorDriver& mirror, FrameObserver* observer)
    : ports_(pc, mirror), program_(ports_.Ports()) {
  program_.SetFrameObserver(observer);
}

SimProgramProcess::~SimProgramProcess() {
  if (!thread_.joinable()) return;
  // Until the dialog exists nothing takes the message; the start-up gets there or ends.
  while (!Finished() && !ports_.dialog.PostToWindow(ports_.dialog.Window(), kWmQueryEndSession, 0, 0)) {
    std::this_thread::sleep_for(kPollPeriod);
  }
  thread_.join();
}

void SimProgramProcess::Start() {
  ports_.dialog.RunUntilEnded();
  thread_ = std::thread([this] {
    runResult_ = program_.Run("");
    // Set last, so Finished() becomes true only after Run has returned.
    finished_ = true;
  });
}

bool SimProgramProcess::WaitUntilShown() const {
  while (!ports_.dialog.Shown() && !Finished()) std::this_thread::sleep_for(kPollPeriod);
  // Checked again because the loop also ends when the program finished without showing the dialog.
  return ports_.dialog.Shown();
}

bool SimProgramProcess::PressExit() {
  return ports_.dialog.PostToWindow(ports_.dialog.Window(), kWmCommand, IDC_EXIT, 0);
}

int SimProgramProcess::Wait() {
  if (thread_.joinable()) thread_.join();
  // The process ends inside the dialog; only a start that never got there returns.
  return ports_.dialog.ExitCode().value_or(runResult_);
}

size_t SimProgramProcess::StreamLossReports() const {
  size_t count = 0;
  for (const SimMessage& message : ports_.windows.Handled()) {
    // Each handled WM_ORG_RESOLUTION counts as one report that the device stopped taking frames.
    if (message.message == WM_ORG_RESOLUTION) ++count;
  }
  return count;
}

bool SimProgramProcess::TrayShowsStreaming() const {
  const std::vector<std::string> changes = ports_.log.Matching("NotifyIcon");
  const std::string active = FormatText("icon=%d ", IDI_TRAY_ACTIVE);
  // Only the last NotifyIcon line decides. No lines, or a delete, means not streaming; otherwise
  // the line must name the active icon, with the trailing space in the pattern so that another id
  // sharing its digits does not match.
  return !changes.empty() && !changes.back().starts_with("NotifyIcon delete") &&
         changes.back().find(active) != std::string::npos;
}

std::string SimProgramProcess::LeftOpen() const {
  std::string open = ports_.pc.OpenResources();
  // A non-null worker means the engine's capture thread object still exists.
  if (program_.Capture().worker != nullptr) open += " capture thread";
  return open;
}

}  // namespace vexa::sim
