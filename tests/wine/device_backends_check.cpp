// The device management ports over the real Windows API under Wine, on a PC
// without the device: the SCSI request block against the system's own
// structure, drives, piped and detached processes with stand-in tools of our
// own, the thread's queue, the shutdown privilege (never using it), the
// system probes, file housekeeping, registry lookups and stdout redirection.
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <cstring>
#include <memory>
#include <string>

#include "check_list.h"
#include "check_tools.h"
#include "platform/scsi_pass_through.h"
#include "platform/win32/win32_pc.h"

namespace {

using namespace vexa;

constexpr char kRedirectMode[] = "redirect";
constexpr char kRedirectedLine[] = "a line for the log\n";

// Each field gets its own nonzero value, and the command bytes run 0xC0, 0xC1 and up, so a field
// copied to the wrong offset changes the bytes being compared.
ScsiRequest DistinctRequest(uint8_t* data) {
  ScsiRequest request;
  request.pathId = 3;
  request.targetId = 1;
  request.lun = 5;
  request.cdbLength = 16;
  request.senseInfoLength = 24;
  request.dataIn = kScsiIoctlDataIn;
  request.dataTransferLength = 0x01020304;
  request.timeOutValue = 2;
  request.dataBuffer = data;
  for (size_t i = 0; i < kScsiCdbSize; ++i) request.cdb[i] = static_cast<uint8_t>(0xC0 + i);
  return request;
}

// The system's structure with the same values, in a zeroed buffer of the same size.
template <typename Block, typename Pointer>
ScsiRequestBuffer SystemBlock(const ScsiRequest& request, Pointer data) {
  // The value-initialised block starts as all zeros, so any member not set below stays zero, as it
  // does in a request laid out from scratch.
  Block block{};
  block.Length = sizeof(Block);
  block.PathId = request.pathId;
  block.TargetId = request.targetId;
  block.Lun = request.lun;
  block.CdbLength = request.cdbLength;
  block.SenseInfoLength = request.senseInfoLength;
  block.DataIn = request.dataIn;
  block.DataTransferLength = request.dataTransferLength;
  block.TimeOutValue = request.timeOutValue;
  // Picks the member that the structure has: the direct form holds the data pointer itself, while
  // the 32-bit twin keeps the data field in the offset member.
  if constexpr (requires { block.DataBuffer; }) {
    block.DataBuffer = data;
  } else {
    block.DataBufferOffset = data;
  }
  // Rounds the structure size up to a multiple of 8, so sense data starts on an 8-byte boundary
  // after the block; a 44-byte block, for example, gives (44 + 7) / 8 * 8 = 48.
  block.SenseInfoOffset = (sizeof(Block) + 7) / 8 * 8;
  std::memcpy(block.Cdb, request.cdb.data(), kScsiCdbSize);
  // The block is copied into a zeroed buffer, so bytes past the structure are zero and the
  // equality check covers the whole buffer.
  ScsiRequestBuffer buffer{};
  std::memcpy(buffer.data(), &block, sizeof(block));
  return buffer;
}

void CheckScsiLayout(CheckList& checks) {
  uint8_t answer[24] = {};
  const ScsiRequest request = DistinctRequest(answer);
  // The 8 and the 4 select the 64-bit and 32-bit layouts named in the two messages, and each
  // result is compared with the system structure filled from the same request.
  checks.Check(LayOutScsiRequest(request, 8, reinterpret_cast<uintptr_t>(answer)) ==
                   SystemBlock<SCSI_PASS_THROUGH_DIRECT>(request, static_cast<void*>(answer)),
               "the 64-bit request block is the system's SCSI_PASS_THROUGH_DIRECT byte for byte");
  // What a 32-bit process passes, as the system's 64-bit side reads it.
  // mingw declares SCSI_PASS_THROUGH_DIRECT32's pointer with the 64-bit
  // width, so its twin with a 32-bit data field in the same place stands in.
  const uint32_t address32 = 0x00A1B2C4;
  // The same fixed address is given to both sides, so the 32-bit data field must hold exactly
  // those four bytes.
  checks.Check(LayOutScsiRequest(request, 4, address32) == SystemBlock<SCSI_PASS_THROUGH32>(request, address32),
               "the 32-bit request block is the system's 32-bit layout byte for byte");
}

void CheckDrives(CheckList& checks, win32::Win32Pc& pc) {
  // Bit n of the drive mask stands for the letter 'A' + n, so C: is bit 2, which is mask 4.
  checks.Check((pc.drives.LogicalDrives() & (1u << ('C' - 'A'))) != 0, "drive C: is listed");
  checks.Check(pc.drives.DriveType("C:\\") == DRIVE_FIXED, "C:\\ is a fixed disk, not a removable one");
  // Q: is expected to be absent from the Wine prefix, so opening it must return the invalid
  // handle.
  checks.Check(pc.drives.OpenDrive("\\\\.\\Q:") == kInvalidHandle, "a drive that doesn't exist can't be opened");

  // A plain file takes no SCSI request: the query fails and nothing comes back.
  const std::string path = "not_a_disk.bin";
  WriteWholeFile(path, "plain");
  const OsHandle file = pc.drives.OpenDrive(path.c_str());
  checks.Check(file != kInvalidHandle, "a plain file opens like a drive");
  if (file == kInvalidHandle) return;
  uint8_t answer[24] = {};
  ScsiReply reply;
  // The status is preset to a nonzero value, so the next check proves the failed call cleared it
  // and did not just leave it alone.
  reply.scsiStatus = 0x55;
  checks.Check(!pc.drives.PassThroughDirect(file, DistinctRequest(answer), reply), "and refuses the SCSI request");
  checks.Check(reply.scsiStatus == 0, "with no SCSI status set in the reply");
  pc.drives.CloseDrive(file);
  // Deleting succeeds only if CloseDrive really released the handle.
  checks.Check(pc.fileSystem.Delete(path.c_str()), "the closed file can be deleted");
}

// Runs a piped command the way the runner does: drain while waiting, and once
// more after the end. False when it has not ended within the passes.
bool RunDraining(PipedProcess& process, ThreadMessages& messages, std::string& output) {
  process.Resume();
  // 2000 passes with a 50 ms wait each give the tool roughly 100 seconds to end.
  for (int pass = 0; pass < 2000; ++pass) {
    // The wait also wakes for queued messages, so without this dispatch one pending message would
    // end every wait at once.
    messages.DispatchOne();
    process.DrainOutput(output);
    if (process.WaitForEnd(50)) {
      // A final drain collects whatever the tool wrote between the last drain and its exit.
      process.DrainOutput(output);
      return true;
    }
  }
  return false;
}

bool IsLetterPattern(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Byte i must be 'a' + i % 26, so byte 26 is 'a' again and byte 27 is 'b'; an empty text
    // passes, which is what the zero-byte case needs.
    if (text[i] != static_cast<char>('a' + i % 26)) return false;
  }
  return true;
}

void CheckPipedProcesses(CheckList& checks, win32::Win32Pc& pc) {
  const std::string standIn = StandInPath();
  struct Case {
    unsigned long bytes;
    const char* what;
  };
  // A pipe holds some kilobytes: the first would stall without draining.
  for (const Case& c : {Case{1u << 20, "a tool writing 1 MiB"}, Case{0, "a tool writing nothing"}}) {
    uint32_t error = 0;
    const std::string done = "piped_done.txt";
    // Removing the marker first means that only this run of the tool can make it exist.
    DeleteFileA(done.c_str());
    std::unique_ptr<PipedProcess> process =
        pc.processes.StartPiped((standIn + " write " + std::to_string(c.bytes) + " " + done).c_str(), error);
    checks.Check(process != nullptr, std::string(c.what) + " starts");
    if (process == nullptr) continue;
    std::string output;
    checks.Check(RunDraining(*process, pc.threadMessages, output), std::string(c.what) + " ends");
    checks.Check(output.size() == c.bytes && IsLetterPattern(output),
                 "and all it wrote is read, in order: " + std::to_string(output.size()) + " bytes");
    checks.Check(FileExists(done), "it ran to its last step");
    std::string more;
    process->DrainOutput(more);
    // This shows that draining an ended, empty pipe returns at once instead of blocking.
    checks.Check(more.empty(), "draining the ended tool's empty pipe again returns nothing at once");
  }

  uint32_t error = 0;
  const bool refused = pc.processes.StartPiped("vexa_no_such_tool.exe find x", error) == nullptr;
  // The error must be set to file-not-found, so a refusal for any other reason fails this check as
  // well.
  checks.Check(refused && error == ERROR_FILE_NOT_FOUND, "a missing tool is not started, error " + std::to_string(error));
}

// The wait wakes for a message in the thread's queue, and the queue hands it out once.
void CheckWaitWakesForMessages(CheckList& checks, win32::Win32Pc& pc) {
  uint32_t error = 0;
  std::unique_ptr<PipedProcess> process = pc.processes.StartPiped((StandInPath() + " wait 2000").c_str(), error);
  checks.Check(process != nullptr, "a waiting tool starts");
  if (process == nullptr) return;
  process->Resume();
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  // The tool ends after 2 s; a wait that ignored the message would see that.
  checks.Check(!process->WaitForEnd(60000), "a waiting message ends the wait before the tool does");
  checks.Check(pc.threadMessages.DispatchOne(), "the message is dispatched");
  // A second dispatch finds nothing, which shows that the message is handed out only once.
  checks.Check(!pc.threadMessages.DispatchOne(), "and the queue is empty after it");
  checks.Check(process->WaitForEnd(60000), "with the queue empty, the wait lasts until the tool ends");
}

void CheckDetachedProcesses(CheckList& checks, win32::Win32Pc& pc) {
  const std::string mark = ProgramDirectory() + "detached_mark.txt";
  DeleteFileA(mark.c_str());
  uint32_t error = 0;
  {
    std::unique_ptr<DetachedProcess> process = pc.processes.StartDetached((StandInPath() + " mark " + mark).c_str(), error);
    checks.Check(process != nullptr, "a detached tool starts");
    if (process == nullptr) return;
    // No marker within half a second shows that the tool was started suspended.
    checks.Check(!WaitForFile(mark, true, 500), "it stays suspended until resumed");
    checks.Check(process->SetPriority(IDLE_PRIORITY_CLASS), "its priority class is set");
    process->Resume();
  }
  // Our handles are gone; the tool runs on.
  checks.Check(WaitForFile(mark, true, 30000), "once resumed it runs on its own");
  // The tool writes its own priority class into the mark, as a decimal number.
  const std::string priority = ReadWholeFile(mark);
  checks.Check(priority == std::to_string(IDLE_PRIORITY_CLASS), "at the priority class it was given: " + priority);

  error = 0;
  const bool refused = pc.processes.StartDetached("vexa_no_such_tool.exe", error) == nullptr;
  checks.Check(refused && error == ERROR_FILE_NOT_FOUND, "a missing program is not started, error " + std::to_string(error));
  checks.Check(pc.processes.SetOwnPriority(HIGH_PRIORITY_CLASS) &&
                   GetPriorityClass(GetCurrentProcess()) == HIGH_PRIORITY_CLASS,
               "the own priority class is raised");
  // Returns this program to normal priority so that the later checks do not run raised.
  pc.processes.SetOwnPriority(NORMAL_PRIORITY_CLASS);
}

void CheckOwnProgram(CheckList& checks, win32::Win32Pc& pc) {
  std::string path;
  const bool known = pc.processes.OwnProgramPath(path);
  checks.Check(known && path.ends_with("\\device_backends_check.exe"), "the own program path: " + path);
  std::string shortPath;
  const bool shortened = pc.processes.ShortPathName(path.c_str(), shortPath);
  // The short form must still name an existing file.
  checks.Check(shortened && pc.fileSystem.Exists(shortPath.c_str()), "its short form names the same file: " + shortPath);
  checks.Check(!pc.processes.ShortPathName("C:\\vexa_no_such_folder\\x.exe", shortPath),
               "a missing file has no short form");

  std::string value;
  const bool set = pc.processes.EnvironmentVariable("COMSPEC", value);
  checks.Check(set && value.ends_with("cmd.exe"), "COMSPEC names the command interpreter: " + value);
  checks.Check(!pc.processes.EnvironmentVariable("VEXA_NO_SUCH_VARIABLE", value), "an unset variable is not read");
  // 259 characters fit and 260 are refused, so the lookup's limit lies between the two, and an
  // oversized value makes it fail instead of returning a shortened string.
  SetEnvironmentVariableA("VEXA_LONG_VALUE", std::string(259, 'x').c_str());
  checks.Check(pc.processes.EnvironmentVariable("VEXA_LONG_VALUE", value) && value == std::string(259, 'x'),
               "a value of 259 characters fits");
  SetEnvironmentVariableA("VEXA_LONG_VALUE", std::string(260, 'x').c_str());
  checks.Check(!pc.processes.EnvironmentVariable("VEXA_LONG_VALUE", value), "one of 260 does not, and is not cut");
  // Removing the variable keeps it out of the environment of the tools started later.
  SetEnvironmentVariableA("VEXA_LONG_VALUE", nullptr);
}

void CheckProbes(CheckList& checks, win32::Win32Pc& pc) {
  const std::optional<bool> wow64 = pc.system.IsWow64Process();
  checks.Check(wow64.has_value() && !*wow64, "IsWow64Process exists and says no to a 64-bit process");
  checks.Check(pc.system.ProgramIs64Bit(), "this build is 64-bit");
  WindowsVersion version;
  const DWORD packed = GetVersion();
  const bool versioned = pc.system.VersionEx(version);
  // GetVersion packs the major number in the low byte of its low word and the minor number in the
  // high byte, so the record must match both.
  checks.Check(versioned && version.major == LOBYTE(LOWORD(packed)) && version.minor == HIBYTE(LOWORD(packed)),
               "the version record: " + std::to_string(version.major) + "." + std::to_string(version.minor));
  std::string windows;
  const bool found = pc.system.WindowsDirectory(windows);
  // The comparison ignores case, so any capitalisation of the folder name passes.
  checks.Check(found && _stricmp(windows.c_str(), "C:\\windows") == 0, "the Windows directory: " + windows);
}

void CheckShutdownPrivilege(CheckList& checks, win32::Win32Pc& pc) {
  // The error starts as 99, so reading back 0 proves that the call wrote it.
  uint32_t error = 99;
  const bool opened = pc.shutdown.EnablePrivilege(kShutdownPrivilege, error);
  checks.Check(opened && error == 0, "the shutdown privilege is enabled, error " + std::to_string(error));
  const bool openedAgain = pc.shutdown.EnablePrivilege("SeVexaNoSuchPrivilege", error);
  // For an unknown privilege the call still returns true and reports the failure only through the
  // error code, as these checks expect.
  checks.Check(openedAgain && error == ERROR_NO_SUCH_PRIVILEGE,
               "an unknown privilege reports its error, " + std::to_string(error));
}

void CheckFileSystem(CheckList& checks, win32::Win32Pc& pc) {
  const char* from = "housekeeping_from.txt";
  const char* to = "housekeeping_to.txt";
  WriteWholeFile(from, "first");
  // The target is removed first, so the first copy creates it and the second one has to overwrite
  // it.
  DeleteFileA(to);
  checks.Check(!pc.fileSystem.Exists(to), "a missing file does not exist");
  checks.Check(pc.fileSystem.Copy(from, to) && ReadWholeFile(to) == "first", "a copy has the same bytes");
  WriteWholeFile(from, "second");
  checks.Check(pc.fileSystem.Copy(from, to) && ReadWholeFile(to) == "second", "a copy replaces an existing file");
  SetFileAttributesA(to, FILE_ATTRIBUTE_READONLY);
  // While the read-only attribute is set, the delete must fail.
  checks.Check(!pc.fileSystem.Delete(to), "a read-only file is not deleted");
  checks.Check(pc.fileSystem.SetNormalAttributes(to) && (GetFileAttributesA(to) & FILE_ATTRIBUTE_READONLY) == 0,
               "normal attributes clear read-only");
  checks.Check(pc.fileSystem.Delete(to) && !pc.fileSystem.Exists(to), "and then it is deleted");
  // Deleting a file that is already gone must return false.
  checks.Check(!pc.fileSystem.Delete(to), "deleting it again fails");
  pc.fileSystem.Delete(from);
}

void CheckRegistryLookup(CheckList& checks, win32::Win32Pc& pc) {
  const std::string root = "SOFTWARE\\VexaDisplayWineCheckLookup";
  // A tree left over from an earlier run is removed first, so only the two subkeys made here are
  // listed.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, root.c_str());
  HKEY key = nullptr;
  const std::string shortText = "@usb.inf,%desc%;Vexa USB Device";
  const std::string longText(200, 'v');
  // The names differ in case, first and Second, so the check below also shows that the enumeration
  // returns the names as they were stored.
  RegCreateKeyA(HKEY_LOCAL_MACHINE, (root + "\\first").c_str(), &key);
  RegCloseKey(key);
  RegCreateKeyA(HKEY_LOCAL_MACHINE, (root + "\\Second").c_str(), &key);
  RegSetValueExA(key, "DeviceDesc", 0, REG_SZ, reinterpret_cast<const BYTE*>(shortText.c_str()),
                 static_cast<DWORD>(shortText.size() + 1));
  RegSetValueExA(key, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>(longText.c_str()),
                 static_cast<DWORD>(longText.size() + 1));
  RegCloseKey(key);

  checks.Check(pc.registry.OpenLocalMachineKey((root + "\\missing").c_str(), KeyAccess::Read) == nullptr,
               "a missing key is not opened");
  {
    std::unique_ptr<ExistingKey> parent = pc.registry.OpenLocalMachineKey(root.c_str(), KeyAccess::Read);
    checks.Check(parent != nullptr, "an existing key is opened for reading");
    if (parent == nullptr) return;
    std::string first;
    std::string second;
    // The name starts as "stale", so an empty name after the end proves that the enumeration
    // cleared it.
    std::string past = "stale";
    const bool listed = parent->EnumSubKey(0, first) == 0 && parent->EnumSubKey(1, second) == 0;
    checks.Check(listed && first == "first" && second == "Second", "its subkeys are enumerated: " + first + ", " + second);
    const uint32_t end = parent->EnumSubKey(2, past);
    checks.Check(end == ERROR_NO_MORE_ITEMS && past.empty(),
                 "past the last one: ERROR_NO_MORE_ITEMS and no name");
    // The key was created as "Second", so opening it as "second" shows that lookup ignores case.
    std::unique_ptr<ExistingKey> sub = parent->OpenSubKey("second", KeyAccess::Read);
    checks.Check(sub != nullptr, "a subkey opens by name in any case");
    if (sub != nullptr) {
      checks.Check(sub->ReadText("DeviceDesc", 128) == shortText, "a text value is read whole");
      // The 200-character value does not fit the 128-byte buffer, so the read returns an empty
      // string instead of a shortened one.
      checks.Check(sub->ReadText("Long", 128).empty(), "one larger than the buffer reads as nothing");
      checks.Check(sub->ReadText("Missing", 128).empty(), "a missing value reads as nothing");
    }
    checks.Check(parent->OpenSubKey("third", KeyAccess::Read) == nullptr, "a missing subkey is not opened");
  }
  {
    // The scopes close every key before the tree is deleted below.
    std::unique_ptr<ExistingKey> writable = pc.registry.OpenLocalMachineKey(root.c_str(), KeyAccess::AllAccess);
    checks.Check(writable != nullptr, "the key opens for all access as well");
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, root.c_str());
}

// Run by the check below as a program of its own, so that this program's
// standard output stays on the console.
int RedirectAndWrite(const char* file) {
  win32::Win32Pc pc;
  // Exit code 2 marks a failed redirection, which CheckConsoleRedirect expects for a folder that
  // does not exist.
  if (!pc.consoleRedirect.RedirectToFile(file)) return 2;
  pc.console.Write(kRedirectedLine);
  return 0;
}

void CheckConsoleRedirect(CheckList& checks) {
  const std::string log = ProgramDirectory() + "redirected.txt";
  // The log is filled with 100 '#' first, so the exact result below proves that the redirection
  // truncated the file.
  WriteWholeFile(log, std::string(100, '#'));
  std::string path;
  win32::Win32Processes().OwnProgramPath(path);
  checks.Check(RunToEnd(path + " " + kRedirectMode + " " + log) == 0, "standard output is redirected to a file");
  const std::string logged = ReadWholeFile(log);
  // The '\n' written arrives as "\r\n", which shows that the file was opened in text mode.
  checks.Check(logged == "a line for the log\r\n", "which is truncated and takes the lines in text mode: " + logged);
  const std::string bad = ProgramDirectory() + "vexa_no_such_folder\\redirected.txt";
  checks.Check(RunToEnd(path + " " + kRedirectMode + " " + bad) == 2, "a file that can't be made is refused");
  DeleteFileA(log.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // With this mode and a file name, the program only redirects its output and writes a line; the
  // child runs started by CheckConsoleRedirect use this.
  if (argc == 3 && std::strcmp(argv[1], kRedirectMode) == 0) return RedirectAndWrite(argv[2]);
  CheckList checks;
  win32::Win32Pc pc;
  CheckScsiLayout(checks);
  CheckDrives(checks, pc);
  CheckPipedProcesses(checks, pc);
  CheckWaitWakesForMessages(checks, pc);
  CheckDetachedProcesses(checks, pc);
  CheckOwnProgram(checks, pc);
  CheckProbes(checks, pc);
  CheckShutdownPrivilege(checks, pc);
  CheckFileSystem(checks, pc);
  CheckRegistryLookup(checks, pc);
  CheckConsoleRedirect(checks);
  // The exit code comes from the collected check results.
  return checks.Finish();
}
