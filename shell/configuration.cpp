/*
 * Finds the working directory, then loads the settings file and then the language file, whose name
 * depends on the user's language. Both file paths are built from that directory. A path that fails
 * to build stops loading with 0.
 */
#include "shell/configuration.h"

#include <array>

namespace vexa {

std::optional<std::string> BuildPath(std::string_view workDir, std::initializer_list<std::string_view> parts) {
  std::string path(workDir);
  for (std::string_view part : parts) {
    // Example: "C:\Vexa" with parts "language" and "German.txt" gives
    // "C:\Vexa\language\German.txt", 27 characters.
    path += '\\';
    path += part;
  }
  // A cut path would name another file.
  if (path.size() >= kWorkPathSize) return std::nullopt;
  return path;
}

int LoadConfiguration(const ConfigurationPorts& ports, std::string& workDir, AppSettings& settings,
                      LanguageStrings& strings, const TextAllocator& allocate) {
  std::array<char, kWorkDirSize> directory{};
  workDir.clear();
  if (!ports.environment.CurrentDirectory(directory.data(), directory.size())) return 0;
  // Forces a terminator in case the directory filled the whole buffer without one.
  directory.back() = '\0';
  workDir = directory.data();

  const std::optional<std::string> settingsPath = BuildPath(workDir, {kSettingsFileName});
  if (!settingsPath) return 0;
  // The result of LoadSettings does not decide the return value.
  LoadSettings(ports, settingsPath->c_str(), settings);

  const char* languageFile = ChooseLanguageFile(ports.environment.UserDefaultLangId());
  const std::optional<std::string> languagePath = BuildPath(workDir, {kLanguageFolder, languageFile});
  if (!languagePath) return 0;
  return LoadLanguageStrings(ports.profiles, languagePath->c_str(), strings, allocate);
}

}  // namespace vexa
