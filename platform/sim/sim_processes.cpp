/*
 * Simulates process creation and the command interpreter. StartPiped and StartDetached split the
 * command line and resolve the first token through Find, which checks forced failures, then batch
 * files, then installed programs. They record the start and return a handle whose Resume runs the
 * program function synchronously. The cmd program installed by the constructor passes "/c" lines
 * to Interpret. Interpret splits them at an unquoted "&" and hands each command to RunCommand,
 * where "del" is built in and anything else runs nested. One mutex guards the records, the
 * priority list and the message queue.
 */
#include "platform/sim/sim_processes.h"

#include <algorithm>
#include <cctype>

#include "platform/os_handle.h"
#include "platform/sim/windows_names.h"

namespace vexa::sim {
namespace {

// A path or variable of kMaxPath characters or more is rejected, leaving room for a terminator.
constexpr size_t kMaxPath = 260;
// The exit code cmd gives for a command it cannot find.
constexpr int kCommandNotFound = 9009;

bool IsBatchFile(const std::string& name) {
  const std::string folded = FoldCase(name);
  return folded.ends_with(".bat") || folded.ends_with(".cmd");
}

// The command interpreter splits a line into commands at "&" outside quotes.
std::vector<std::string> SplitCommands(const std::string& line) {
  // Starts with one empty command, so text before the first "&" has a place. Quotes stay in the
  // commands for SplitCommandLine to remove. "a&&b" gives "a", "" and "b", and Interpret skips the
  // empty one.
  std::vector<std::string> commands(1);
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == '&' && !quoted) {
      commands.emplace_back();
    } else {
      commands.back() += c;
    }
  }
  return commands;
}

// GetShortPathNameA's 8.3 form of one path component.
std::string ShortComponent(const std::string& component) {
  // Example: "Program Files" has a blank and so does not fit; base is the whole name and ext is
  // empty, which gives "PROGRA~1". "a.b.c" has two dots, so it gives "AB~1.C".
  const size_t dot = component.rfind('.');
  const std::string base = component.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
  const bool fits = component.find(' ') == std::string::npos && base.size() <= 8 && ext.size() <= 3 &&
                    std::count(component.begin(), component.end(), '.') <= 1;
  // A drive component such as "C:" is kept as it is, and so is an empty one.
  if (fits || component.ends_with(":")) return component;
  std::string shortBase;
  for (const char c : base) {
    // Blanks and dots are dropped, at most six characters are kept and all are upper-cased before
    // the "~1" tail.
    if (c != ' ' && c != '.' && shortBase.size() < 6) {
      shortBase += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  std::string shortExt;
  for (const char c : ext.substr(0, 3)) shortExt += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return shortBase + "~1" + (shortExt.empty() ? "" : "." + shortExt);
}

}  // namespace

// A quote toggles grouping and marks a token as started, so "" yields an empty token. Quotes
// inside a token join its parts, e.g. a"b c"d gives the single token ab cd.
std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> tokens;
  std::string token;
  bool quoted = false;
  bool inToken = false;
  for (const char c : commandLine) {
    if (c == '"') {
      quoted = !quoted;
      inToken = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      // A run of blanks yields no empty tokens, because a token is pushed only once something has
      // started it.
      if (inToken) tokens.push_back(token);
      token.clear();
      inToken = false;
    } else {
      token += c;
      inToken = true;
    }
  }
  if (inToken) tokens.push_back(token);
  return tokens;
}

// Handle for a piped start. Resume runs the program once and takes its output into unread_ and its
// duration into remainingMs_. WaitForEnd then advances the shared clock until the time is used up
// and the unread output fits in one pipe.
class SimProcesses::Piped final : public PipedProcess {
 public:
  Piped(SimProcesses& owner, size_t index, SimProgram program, std::vector<std::string> args)
      : owner_(owner), index_(index), program_(std::move(program)) {
    run_.args = std::move(args);
  }

  void Resume() override {
    // A second Resume is ignored, so the program function runs at most once per handle.
    if (resumed_) return;
    resumed_ = true;
    program_(run_);
    unread_ = run_.output;
    remainingMs_ = run_.milliseconds;
    owner_.Update(index_, [&](SimStartedProcess& started) {
      started.resumed = true;
      started.exitCode = run_.exitCode;
    });
  }

  void DrainOutput(std::string& output) override {
    // Each drain moves at most one pipe's worth. 10000 unread bytes take three drains, of 4096,
    // 4096 and 1808 bytes, and the process stays blocked until after the second.
    const size_t inPipe = std::min(unread_.size(), kPipeCapacity);
    output.append(unread_, 0, inPipe);
    unread_.erase(0, inPipe);
  }

  bool WaitForEnd(uint32_t milliseconds) override {
    if (Ended()) return true;
    // A posted window message makes the wait return false at once, without advancing the clock.
    if (owner_.MessageWaiting()) return false;
    // Blocked on a full pipe, or still at work: time passes either way.
    const uint64_t step = Blocked() ? milliseconds : std::min<uint64_t>(milliseconds, remainingMs_);
    owner_.clock_.Advance(step);
    if (!Blocked()) remainingMs_ -= step;
    return Ended();
  }

 private:
  // A process not yet resumed counts as blocked, and so does one with more than kPipeCapacity
  // bytes unread.
  bool Blocked() const { return !resumed_ || unread_.size() > kPipeCapacity; }
  bool Ended() const { return resumed_ && !Blocked() && remainingMs_ == 0; }

  SimProcesses& owner_;
  size_t index_;
  SimProgram program_;
  SimProgramRun run_;
  bool resumed_ = false;
  std::string unread_;
  uint64_t remainingMs_ = 0;
};

// Runs its program on Resume like Piped, but its output and time are dropped; only the exit code
// reaches the start record.
class SimProcesses::Detached final : public DetachedProcess {
 public:
  Detached(SimProcesses& owner, size_t index, SimProgram program, std::vector<std::string> args)
      : owner_(owner), index_(index), program_(std::move(program)), args_(std::move(args)) {}

  bool SetPriority(uint32_t priorityClass) override {
    // The priority goes into the start record whether or not the process has been resumed, and
    // setting it always succeeds.
    owner_.Update(index_, [&](SimStartedProcess& started) { started.priorityClass = priorityClass; });
    return true;
  }

  void Resume() override {
    if (resumed_) return;
    resumed_ = true;
    SimProgramRun run;
    run.args = args_;
    program_(run);
    owner_.Update(index_, [&](SimStartedProcess& started) {
      started.resumed = true;
      started.exitCode = run.exitCode;
    });
  }

 private:
  SimProcesses& owner_;
  size_t index_;
  SimProgram program_;
  std::vector<std::string> args_;
  bool resumed_ = false;
};

SimProcesses::SimProcesses(SimClock& clock, SimFileSystem& files, const SimSystemProbes& system)
    : clock_(clock), files_(files), system_(system) {
  // Installed under the full interpreter path. The arguments are rejoined with single blanks after
  // their quotes were stripped, so cmd /c "a & b" becomes the line "a & b" and runs two commands.
  // Without "/c" the program does nothing and exits with 0.
  Install(kSimCommandInterpreter, [this](SimProgramRun& run) {
    // "cmd /c <command>": the rest of the line is one command line.
    if (run.args.empty() || FoldCase(run.args[0]) != "/c") return;
    std::string line;
    for (size_t i = 1; i < run.args.size(); ++i) line += (i > 1 ? " " : "") + run.args[i];
    Interpret(line, run);
  });
}

SimProcesses::~SimProcesses() = default;

void SimProcesses::Install(const std::string& name, SimProgram program, bool needs64) {
  // Names are case-folded, so installing a name again in any case replaces the earlier program.
  programs_[FoldCase(name)] = Program{std::move(program), needs64};
}

void SimProcesses::Uninstall(const std::string& name) { programs_.erase(FoldCase(name)); }

// A forced failure for a name takes precedence in Find over batch files and installed programs.
void SimProcesses::FailStart(const std::string& name, uint32_t error) { failedStarts_[FoldCase(name)] = error; }

uint32_t SimProcesses::Find(const std::string& name, SimProgram& program) {
  const auto failed = failedStarts_.find(FoldCase(name));
  if (failed != failedStarts_.end()) return failed->second;
  // Batch files are found through the file system, not the program table; the program returned
  // reads the file through RunBatch each time it runs.
  if (IsBatchFile(name)) {
    if (!files_.Exists(name)) return kErrorFileNotFound;
    program = [this, name](SimProgramRun& run) { RunBatch(name, run); };
    return 0;
  }
  const auto found = programs_.find(FoldCase(name));
  if (found == programs_.end()) return kErrorFileNotFound;
  // A 64-bit-only program on 32-bit Windows fails as CreateProcessA does, with kErrorBadExeFormat.
  if (found->second.needs64 && !system_.Windows64()) return kErrorBadExeFormat;
  program = found->second.run;
  return 0;
}

size_t SimProcesses::Record(const std::string& commandLine, bool piped) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Records are only ever appended, so the returned index stays valid for the handle's later
  // Update calls.
  started_.push_back({commandLine, piped, false, std::nullopt, std::nullopt});
  return started_.size() - 1;
}

void SimProcesses::Update(size_t index, const std::function<void(SimStartedProcess&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(started_[index]);
}

std::unique_ptr<PipedProcess> SimProcesses::StartPiped(const char* commandLine, uint32_t& error) {
  std::vector<std::string> tokens = SplitCommandLine(commandLine);
  SimProgram program;
  // An empty or all-blank command line fails as file not found and records nothing; the first
  // token names the program and the rest become its arguments.
  error = tokens.empty() ? kErrorFileNotFound : Find(tokens[0], program);
  if (error != 0) return nullptr;
  const size_t index = Record(commandLine, true);
  tokens.erase(tokens.begin());
  return std::make_unique<Piped>(*this, index, std::move(program), std::move(tokens));
}

std::unique_ptr<DetachedProcess> SimProcesses::StartDetached(const char* commandLine, uint32_t& error) {
  std::vector<std::string> tokens = SplitCommandLine(commandLine);
  SimProgram program;
  error = tokens.empty() ? kErrorFileNotFound : Find(tokens[0], program);
  if (error != 0) return nullptr;
  const size_t index = Record(commandLine, false);
  tokens.erase(tokens.begin());
  return std::make_unique<Detached>(*this, index, std::move(program), std::move(tokens));
}

void SimProcesses::RunBatch(const std::string& name, SimProgramRun& run) {
  const std::vector<uint8_t> bytes = files_.Contents(name);
  std::string line;
  // The loop runs one step past the end with an added newline, so a last line with no line break
  // still runs. Carriage returns are dropped, so CRLF and LF files read alike.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const char c = i < bytes.size() ? static_cast<char>(bytes[i]) : '\n';
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    // Blank lines are neither echoed nor run.
    if (!line.empty()) {
      // Echo is on in a batch file: cmd shows each line after its prompt.
      run.output += "\r\n" + std::string(kSimWorkDir) + ">" + line + "\r\n";
      Interpret(line, run);
    }
    line.clear();
  }
}

void SimProcesses::Interpret(const std::string& line, SimProgramRun& run) {
  for (const std::string& command : SplitCommands(line)) {
    const std::vector<std::string> tokens = SplitCommandLine(command);
    if (tokens.empty()) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The lock is released before RunCommand, because a nested program such as cmd can call
      // Interpret again and the mutex is not recursive.
      interpreted_.push_back(command);
    }
    RunCommand(tokens, run);
  }
}

void SimProcesses::RunCommand(const std::vector<std::string>& tokens, SimProgramRun& run) {
  // Each "del" argument is looked up in shortNames_, so a short path from ShortPathName deletes
  // the long-named file. The exit code is 0 whether or not anything was deleted.
  if (FoldCase(tokens[0]) == "del") {
    for (size_t i = 1; i < tokens.size(); ++i) {
      const auto longName = shortNames_.find(FoldCase(tokens[i]));
      files_.Delete((longName != shortNames_.end() ? longName->second : tokens[i]).c_str());
    }
    run.exitCode = 0;
    return;
  }
  SimProgram program;
  // Commands run here go through Find but not Record, so they appear in interpreted_ and never in
  // started_.
  if (Find(tokens[0], program) != 0) {
    run.output += "'" + tokens[0] + "' is not recognized as an internal or external command,\r\n" +
                  "operable program or batch file.\r\n";
    run.exitCode = kCommandNotFound;
    return;
  }
  SimProgramRun inner;
  inner.args.assign(tokens.begin() + 1, tokens.end());
  program(inner);
  run.output += inner.output;
  // Output and time add up across the commands of a line, but the exit code is always the last
  // command's.
  run.exitCode = inner.exitCode;
  run.milliseconds += inner.milliseconds;
}

bool SimProcesses::SetOwnPriority(uint32_t priorityClass) {
  std::lock_guard<std::mutex> lock(mutex_);
  ownPriorities_.push_back(priorityClass);
  return true;
}

bool SimProcesses::OwnProgramPath(std::string& path) {
  // The length check happens before path is touched, so a failed call leaves path unchanged;
  // EnvironmentVariable does the same.
  if (programPath.size() >= kMaxPath) return false;
  path = programPath;
  return true;
}

bool SimProcesses::EnvironmentVariable(const char* name, std::string& value) {
  const auto found = environment.find(name);
  // The variable name must match exactly: the map compares case-sensitively, unlike the program
  // and registry lookups.
  if (found == environment.end() || found->second.size() >= kMaxPath) return false;
  value = found->second;
  return true;
}

bool SimProcesses::ShortPathName(const char* path, std::string& shortPath) {
  // Only a path that exists in the simulated file system gets a short form.
  if (!files_.Exists(std::string(path))) return false;
  std::string result;
  const std::string longPath = path;
  size_t start = 0;
  // Splits at every backslash and keeps an empty last part when the path ends in one. Example:
  // C:\Program Files\Vexa Display becomes C:\PROGRA~1\VEXADI~1.
  while (start <= longPath.size()) {
    const size_t end = std::min(longPath.find('\\', start), longPath.size());
    if (start > 0) result += '\\';
    result += ShortComponent(longPath.substr(start, end - start));
    start = end + 1;
  }
  if (result.size() >= kMaxPath) return false;
  // The short form is stored case-folded, so a later "del" of it in any case reaches the long
  // path.
  shortNames_[FoldCase(result)] = longPath;
  shortPath = result;
  return true;
}

void SimProcesses::PostMessage(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Messages are kept in posting order, and DispatchOne takes them from the front.
  messages_.push_back(std::move(handler));
}

bool SimProcesses::MessageWaiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !messages_.empty();
}

bool SimProcesses::DispatchOne() {
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (messages_.empty()) return false;
    handler = std::move(messages_.front());
    messages_.pop_front();
    // The count rises before the handler runs, so a handler that reads DispatchedMessages already
    // sees itself counted.
    ++dispatched_;
  }
  // Outside the lock: a handler may start programs or post more messages.
  handler();
  return true;
}

size_t SimProcesses::DispatchedMessages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dispatched_;
}

std::vector<SimStartedProcess> SimProcesses::Started() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Each accessor returns a copy taken under the lock, so callers can read it while handles keep
  // updating the records.
  return started_;
}

std::vector<std::string> SimProcesses::CommandLines() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> lines;
  for (const SimStartedProcess& started : started_) lines.push_back(started.commandLine);
  return lines;
}

std::vector<std::string> SimProcesses::InterpretedCommands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return interpreted_;
}

std::vector<uint32_t> SimProcesses::OwnPriorityChanges() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ownPriorities_;
}

}  // namespace vexa::sim
