#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/processes.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_system.h"

namespace vexa::sim {

// The folder the program runs in; batch lines echo it as cmd's prompt.
inline constexpr char kSimWorkDir[] = "C:\\Program Files\\Vexa Display";
inline constexpr char kSimCommandInterpreter[] = "C:\\WINDOWS\\system32\\cmd.exe";

inline constexpr uint32_t kErrorBadExeFormat = 193;

// One run of a program of the simulated PC: its arguments in, what it wrote
// to its standard output, its exit code and how long it takes out.
struct SimProgramRun {
  std::vector<std::string> args;
  std::string output;
  int exitCode = 0;
  uint32_t milliseconds = 0;
};
using SimProgram = std::function<void(SimProgramRun&)>;

struct SimStartedProcess {
  std::string commandLine;
  bool piped = false;
  bool resumed = false;
  std::optional<uint32_t> priorityClass;
  std::optional<int> exitCode;  // once it has run
};

// Splits a command line at blanks; double quotes group and are removed.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The programs of the simulated PC, started by name as CreateProcessA would,
// batch files run by the command interpreter, and the program's own thread
// queue. A program runs when it is resumed; its output then waits in a pipe
// of kPipeCapacity bytes, and a program whose output does not fit ends only
// once the rest has been read. Time a program takes passes on the clock while
// it is waited for. Nothing started is ever forgotten.
class SimProcesses final : public Processes, public ThreadMessages {
 public:
  static constexpr size_t kPipeCapacity = 4096;

  SimProcesses(SimClock& clock, SimFileSystem& files, const SimSystemProbes& system);
  ~SimProcesses() override;

  std::unique_ptr<PipedProcess> StartPiped(const char* commandLine, uint32_t& error) override;
  std::unique_ptr<DetachedProcess> StartDetached(const char* commandLine, uint32_t& error) override;
  bool SetOwnPriority(uint32_t priorityClass) override;
  bool OwnProgramPath(std::string& path) override;
  bool EnvironmentVariable(const char* name, std::string& value) override;
  bool ShortPathName(const char* path, std::string& shortPath) override;
  bool DispatchOne() override;

  // A program started by exactly this name (bare names stand for the
  // executable search); needs64: it starts only on 64-bit Windows.
  void Install(const std::string& name, SimProgram program, bool needs64 = false);
  void Uninstall(const std::string& name);
  // Runs one line as the command interpreter does: commands separated by an
  // unquoted "&", batch files line by line, "del" of files.
  void Interpret(const std::string& line, SimProgramRun& run);

  // A window message for the program's thread; it runs when dispatched.
  void PostMessage(std::function<void()> handler);
  size_t DispatchedMessages() const;

  std::vector<SimStartedProcess> Started() const;
  std::vector<std::string> CommandLines() const;
  std::vector<uint32_t> OwnPriorityChanges() const;
  // Every command the command interpreter ran (batch lines, "/c" commands), in order.
  std::vector<std::string> InterpretedCommands() const;

  std::string programPath = std::string(kSimWorkDir) + "\\VexaDisplay.exe";
  std::map<std::string, std::string> environment{{"COMSPEC", kSimCommandInterpreter}};

 private:
  class Piped;
  class Detached;
  struct Program {
    SimProgram run;
    bool needs64 = false;
  };
  // The program a command line names; 0 or the error CreateProcessA gives.
  uint32_t Find(const std::string& name, SimProgram& program);
  size_t Record(const std::string& commandLine, bool piped);
  void Update(size_t index, const std::function<void(SimStartedProcess&)>& change);
  bool MessageWaiting() const;
  void RunBatch(const std::string& name, SimProgramRun& run);
  void RunCommand(const std::vector<std::string>& tokens, SimProgramRun& run);

  SimClock& clock_;
  SimFileSystem& files_;
  const SimSystemProbes& system_;
  std::map<std::string, Program> programs_;
  std::map<std::string, std::string> shortNames_;  // folded short path -> long path
  mutable std::mutex mutex_;
  std::vector<SimStartedProcess> started_;
  std::vector<uint32_t> ownPriorities_;
  std::vector<std::string> interpreted_;
  std::deque<std::function<void()>> messages_;
  size_t dispatched_ = 0;
};

}  // namespace vexa::sim
