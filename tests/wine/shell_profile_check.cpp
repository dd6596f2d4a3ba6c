// The profile-file and process-environment ports over the real Windows API:
// the profile cases the simulated reader follows, buffers and defaults, the
// delivered language files read back byte for byte, and the start-up load.
// Runs from the folder the language files are delivered to.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "check_list.h"
#include "platform/win32/win32_pc.h"
#include "shell/configuration.h"
#include "tests/support/profile_text_cases.h"

namespace {

using namespace vexa;

// The buffer is zeroed, so a failed call gives an empty string.
std::string CurrentDirectory() {
  char buffer[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, buffer);
  return buffer;
}

// The whole file is read as raw bytes; a missing file gives an empty string.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps "\r\n" as written, so the file holds exactly these bytes.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Wraps the profile reader with a guard byte: returned holds the count from the last read, and
// overran stays true once any read has written past its size.
class ProfileCheck {
 public:
  explicit ProfileCheck(win32::Win32Pc& pc) : pc_(pc) {}

  std::string Read(const char* section, const char* key, const char* defaultText, uint32_t size,
                   const std::string& path) {
    // size + 1 bytes of '#': the byte at index size is the guard. With size 4, only bytes 0 to 3
    // may change.
    std::string buffer(size + 1, '#');
    returned = pc_.profiles.ReadString(section, key, defaultText, buffer.data(), size, path.c_str());
    overran = overran || buffer[size] != '#';
    // With size 0 nothing need be terminated, so the text is taken as empty; otherwise c_str stops
    // at the first null the reader wrote.
    return size == 0 ? std::string() : std::string(buffer.c_str());
  }

  uint32_t returned = 0;
  bool overran = false;

 private:
  win32::Win32Pc& pc_;
};

void CheckProfileText(CheckList& checks, ProfileCheck& profile, const std::string& dir) {
  const std::string path = dir + "\\case.ini";
  // Each case is written to case.ini and read with a 260-byte buffer; the returned count must
  // equal the length of the text.
  for (const test::ProfileTextCase& c : test::kProfileTextCases) {
    WriteFileBytes(path, c.text);
    const std::string text = profile.Read(c.section, c.key, test::kProfileCaseDefault, 260, path);
    checks.Check(text == c.expected && profile.returned == text.size(),
                 std::string(c.name) + ": \"" + text + "\"");
  }
  WriteFileBytes(path, "[S]\r\nk=abcdef\r\n");
  // Size 4 holds "abc" plus the null, and 3 is returned.
  checks.Check(profile.Read("S", "k", "", 4, path) == "abc" && profile.returned == 3, "a value is cut to size - 1");
  checks.Check(profile.Read("S", "k", "", 1, path).empty() && profile.returned == 0, "a buffer of 1 takes the null");
  checks.Check(profile.Read("S", "x", "default", 5, path) == "defa" && profile.returned == 4,
               "the default is cut to size - 1");
  checks.Check(profile.Read("S", "x", " dflt \t  ", 260, path) == " dflt \t", "the default loses its trailing spaces");
  checks.Check(profile.Read("S", "k", "", 260, dir + "\\\\case.ini") == "abcdef", "a doubled separator is read as one");
  // The default asked for comes back when the file does not exist.
  checks.Check(profile.Read("S", "k", "JPEG", 260, dir + "\\missing.ini") == "JPEG", "a missing file gives the default");
}

void CheckEnvironment(CheckList& checks, win32::Win32Pc& pc, const std::string& dir) {
  char buffer[kWorkDirSize] = {};
  // The port's answer is compared with GetCurrentDirectoryA's.
  checks.Check(pc.environment.CurrentDirectory(buffer, sizeof buffer) && CurrentDirectory() == buffer,
               "_getcwd gives the current directory");
  // 3 bytes are too few for the directory of this run plus its null.
  checks.Check(!pc.environment.CurrentDirectory(buffer, 3), "_getcwd fails when the directory does not fit");
  checks.Check(pc.environment.FileExists((dir + "\\case.ini").c_str()), "_access finds a file");
  checks.Check(pc.environment.FileExists((dir + "\\\\case.ini").c_str()), "also through a doubled separator");
  checks.Check(!pc.environment.FileExists((dir + "\\missing.ini").c_str()), "and not a missing one");
}

// Every file a user's language can choose is beside the program, and every
// value of it comes back with its bytes unchanged.
void CheckDeliveredFiles(CheckList& checks, ProfileCheck& profile) {
  std::set<std::string> chosen;
  // All 65536 language ids go through ChooseLanguageFile; the set keeps each file name once.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) chosen.insert(ChooseLanguageFile(static_cast<uint16_t>(id)));
  for (const std::string& name : chosen) {
    const std::string path = CurrentDirectory() + "\\" + kLanguageFolder + "\\" + name;
    const std::string bytes = ReadFileBytes(path);
    checks.Check(bytes.starts_with("[OSD_STR]\r\n"), name + " is delivered");
    size_t values = 0;
    bool unchanged = true;
    for (size_t start = 0; start < bytes.size();) {
      // A last line without "\r\n" ends at the end of the bytes.
      const size_t end = std::min(bytes.find("\r\n", start), bytes.size());
      const std::string line = bytes.substr(start, end - start);
      // Skips the "\r\n"; after the last line, start goes past the size and the loop ends.
      start = end + 2;
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;  // the section's line
      ++values;
      const std::string key = line.substr(0, equals);
      // "<missing>" is the default, so an absent key cannot match the file's value.
      unchanged = unchanged &&
                  profile.Read(kLanguageSection, key.c_str(), "<missing>", 260, path) == line.substr(equals + 1);
    }
    // The count of key=value lines must equal the number of language keys.
    checks.Check(values == kLanguageKeys.size() && unchanged, name + ": every value read back unchanged");
  }
}

void CheckLoadConfiguration(CheckList& checks, win32::Win32Pc& pc, ProfileCheck& profile) {
  const std::string settingsPath = CurrentDirectory() + "\\" + kSettingsFileName;
  // The expected settings include 800 where the file has "800x", and 4294967295, which is -1 as an
  // unsigned 32-bit value.
  WriteFileBytes(settingsPath, "[Settings]\r\nChip=ch_05\r\nScreenWidth=800x\r\noutpicsum=-1\r\n");
  std::string workDir;
  AppSettings settings;
  LanguageStrings strings;
  const int loaded = LoadConfiguration({pc.profiles, pc.environment}, workDir, settings, strings);
  // Deleted before the checks, so a failed check leaves no settings file beside the program.
  DeleteFileA(settingsPath.c_str());
  checks.Check(loaded == 1 && workDir == CurrentDirectory(), "LoadConfiguration reads the working directory");
  checks.Check(settings == AppSettings{2, 1, 800, 0, 0, 4294967295u, 1}, "and the settings file in it");
  // The path the loader should pick for this user's default language.
  const std::string languagePath =
      CurrentDirectory() + "\\" + kLanguageFolder + "\\" + ChooseLanguageFile(GetUserDefaultLangID());
  // The value read straight from the file must equal the text the load stored for kExit.
  const std::string exit = profile.Read(kLanguageSection, "exit", "<missing>", 260, languagePath);
  checks.Check(strings.Text(LanguageText::kExit) != nullptr && exit == strings.Text(LanguageText::kExit),
               "and the texts of the user's language file (" + exit + ")");
}

}  // namespace

int main() {
  CheckList checks;
  win32::Win32Pc pc;
  ProfileCheck profile(pc);
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  // GetTempPathA's path ends in a backslash, so the folder name is appended directly.
  const std::string dir = std::string(temp) + "vexa-profile-check";
  CreateDirectoryA(dir.c_str(), nullptr);
  CheckProfileText(checks, profile, dir);
  CheckEnvironment(checks, pc, dir);
  CheckDeliveredFiles(checks, profile);
  CheckLoadConfiguration(checks, pc, profile);
  // One check covers every read made through profile, since overran is never reset.
  checks.Check(!profile.overran, "no read wrote past its buffer");
  DeleteFileA((dir + "\\case.ini").c_str());
  RemoveDirectoryA(dir.c_str());
  return checks.Finish();
}
