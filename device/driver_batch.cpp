/*
 * Builds one-line devcon batch files, writes them in text mode and runs them hidden through
 * PlatformProbes; it also deletes the files a display driver leaves behind. InstallDevice and
 * RemoveDevice both go through WriteBatch, which replaces the file's contents. When the file can't
 * be created, each shows a message box titled by the program variant and returns 0. The
 * IsWindows64 answer that picks the devcon tool also picks the "64" prefix of the driver file
 * names.
 */
#include "device/driver_batch.h"

#include <memory>

#include "device/device_switch.h"
#include "platform/text_format.h"

namespace vexa {
namespace {

// The ANSI file calls take at most this many characters with the terminator;
// a longer path would be cut to another file's name.
constexpr size_t kMaxPath = 260;

// Each LF gets a CR before it, and a CR already in the line is kept, so "x y\n" becomes "x y\r\n"
// (5 bytes) and "a\r\n" becomes "a\r\r\n".
std::string TextModeLine(const std::string& line) {
  std::string translated;
  for (const char c : line) {
    if (c == '\n') translated += '\r';
    translated += c;
  }
  return translated;
}

}  // namespace

// Example: with W "C:\Windows", stem "auxdispmirr" and 64-bit Windows, the second path is
// "C:\Windows\system32\drivers\64auxdispmirr.sys"; on 32-bit the prefix is empty.
std::vector<std::string> DriverFilePaths(const std::string& windowsDirectory, const char* infFile, const char* stem,
                                         bool windows64) {
  const char* prefix = windows64 ? "64" : "";
  const char* dir = windowsDirectory.c_str();
  return {FormatText("%s\\inf\\%s", dir, infFile), FormatText("%s\\system32\\drivers\\%s%s.sys", dir, prefix, stem),
          FormatText("%s\\system32\\%s%s.dll", dir, prefix, stem)};
}

bool DriverBatch::WriteBatch(const char* batchFile, const std::string& line) {
  std::unique_ptr<WritableFile> file = ports_.files.CreateForWrite(batchFile);
  if (file == nullptr) return false;
  const std::string bytes = TextModeLine(line);
  // A short write leaves a line that would run something else.
  return file->Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int DriverBatch::InstallDevice(const char* batchFile, const char* infFile, const char* hardwareId, int update) {
  // update nonzero writes "update", 0 writes "install"; the result says only that the batch was
  // written and started, not how devcon ended.
  const std::string line = FormatText("%s %s %s %s\n", DevconTool(probes_.IsWindows64()),
                                      update != 0 ? "update" : "install", infFile, hardwareId);
  if (!WriteBatch(batchFile, line)) {
    const std::string text = FormatText("Can't open %s", batchFile);
    ports_.messageBoxes.ShowMessage(text.c_str(), probes_.Variant().messageTitle, kMbOk);
    return 0;
  }
  if (probes_.MyhellExecute(batchFile) == 0) return 0;
  // Removed after each started run unless debug logging is on; if it is absent nothing is done.
  if (!debugLog_ && ports_.fileSystem.Exists("findbulk.bat")) ports_.fileSystem.Delete("findbulk.bat");
  return 1;
}

int DriverBatch::RemoveDevice(const char* batchFile, const char* hardwareId, int recursive) {
  // With recursive 0 the empty field stays in the format, so the line has two spaces between
  // "remove" and the id.
  const std::string line = FormatText("%s %s %s %s\n", DevconTool(probes_.IsWindows64()), "remove",
                                      recursive != 0 ? "-r" : "", hardwareId);
  if (!WriteBatch(batchFile, line)) {
    const std::string text = FormatText("Cann't open %s", batchFile);
    ports_.messageBoxes.ShowMessage(text.c_str(), probes_.Variant().messageTitle, kMbOk);
    return 0;
  }
  return probes_.MyhellExecute(batchFile);
}

void DriverBatch::DeleteDriverFiles(const char* infFile, const char* stem) {
  std::string windowsDirectory;
  if (!ports_.system.WindowsDirectory(windowsDirectory)) return;
  for (const std::string& path : DriverFilePaths(windowsDirectory, infFile, stem, probes_.IsWindows64())) {
    // A path of kMaxPath characters or more is skipped, not deleted.
    if (path.size() < kMaxPath) ports_.fileSystem.Delete(path.c_str());
  }
}

}  // namespace vexa
