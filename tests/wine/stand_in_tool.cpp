// A tool of our own that the checks start in place of the ones the program
// runs (devcon, the commands of batch lines). What it does is chosen by its
// first argument:
//   write <bytes> [<done file>]  writes <bytes> letters to standard output,
//                                then creates <done file>
//   find ...                     writes the text of the environment variable
//                                VEXA_STAND_IN_FIND (so it can stand in for
//                                "devcon_amd64.exe find <id>")
//   wait <milliseconds>          sleeps, then ends
//   mark <file>                  writes its own priority class, in decimal, to <file>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteAll(HANDLE to, const char* data, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(to, data, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
    data += written;
    size -= written;
  }
  return true;
}

// Written beside it and renamed, so a watcher never sees it half-written.
bool WriteNewFile(const char* path, const std::string& text) {
  const std::string part = std::string(path) + ".part";
  HANDLE file = CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool ok = WriteAll(file, text.data(), text.size());
  CloseHandle(file);
  return ok && MoveFileExA(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

// The letters a to z over and over, so a reader can tell lost or doubled chunks.
bool WriteLetters(unsigned long count) {
  char chunk[4096];
  for (size_t i = 0; i < sizeof(chunk); ++i) chunk[i] = static_cast<char>('a' + i % 26);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  unsigned long sent = 0;
  while (sent < count) {
    // Each chunk starts where the pattern left off.
    const size_t offset = sent % 26;
    const size_t size = std::min<unsigned long>(count - sent, sizeof(chunk) - 26);
    if (!WriteAll(out, chunk + offset, size)) return false;
    sent += static_cast<unsigned long>(size);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc > 2) {
    if (!WriteLetters(std::strtoul(argv[2], nullptr, 10))) return 2;
    return argc > 3 && !WriteNewFile(argv[3], "done") ? 2 : 0;
  }
  if (mode == "find") {
    // Up to the largest value the environment holds.
    std::string text(32768, '\0');
    const DWORD length = GetEnvironmentVariableA("VEXA_STAND_IN_FIND", text.data(), static_cast<DWORD>(text.size()));
    return length < text.size() && WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), length) ? 0 : 2;
  }
  if (mode == "wait" && argc > 2) {
    Sleep(std::strtoul(argv[2], nullptr, 10));
    return 0;
  }
  if (mode == "mark" && argc > 2) {
    return WriteNewFile(argv[2], std::to_string(GetPriorityClass(GetCurrentProcess()))) ? 0 : 2;
  }
  return 1;
}
