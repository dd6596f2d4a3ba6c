#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "common/app_settings.h"
#include "shell/language_strings.h"
#include "shell/settings_file.h"

namespace vexa {

// The working directory is read into a buffer of this size.
inline constexpr size_t kWorkDirSize = 260;
// Paths built from the working directory have at most 279 characters.
inline constexpr size_t kWorkPathSize = 280;

// workDir followed by each part after a backslash (also when workDir ends in
// one; Windows reads the pair as one); nullopt when the path would not fit
// in kWorkPathSize with its null.
std::optional<std::string> BuildPath(std::string_view workDir, std::initializer_list<std::string_view> parts);

// Reads the working directory into workDir, the settings file found there
// into settings and the language file of the user's language into strings.
// 0 when the working directory can't be read, a path built from it doesn't
// fit, or memory runs out for the texts; else 1.
int LoadConfiguration(const ConfigurationPorts& ports, std::string& workDir, AppSettings& settings,
                      LanguageStrings& strings, const TextAllocator& allocate = AllocateText);

}  // namespace vexa
