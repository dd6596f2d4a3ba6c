/*
 * Reads one profile value from a simulated file. Separators in the path are collapsed and a
 * missing file yields the default text. Otherwise the file's bytes are searched as text for the
 * section and key, and the result is copied into the buffer.
 */
#include "platform/sim/sim_profile_files.h"

#include <string_view>

#include "platform/sim/profile_text.h"
#include "platform/sim/windows_names.h"

namespace vexa::sim {

uint32_t SimProfileFiles::ReadString(const char* section, const char* key, const char* defaultText, char* buffer,
                                     uint32_t size, const char* path) {
  const std::string file = CollapseSeparators(path);
  if (!files_.Exists(file)) return CopyProfileText(std::nullopt, defaultText, buffer, size);
  const std::vector<uint8_t> contents = files_.Contents(file);
  const std::string_view text(reinterpret_cast<const char*>(contents.data()), contents.size());
  return CopyProfileText(FindProfileValue(text, section, key), defaultText, buffer, size);
}

}  // namespace vexa::sim
