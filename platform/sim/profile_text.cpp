/*
 * Finds one value in a profile file's text the way GetPrivateProfileStringA does, then copies it,
 * or a default, into a caller's buffer. FindProfileValue walks the text line by line and returns
 * only views into it. CopyProfileText then does the cutting and null termination, so callers use
 * the two in that order.
 */
#include "platform/sim/profile_text.h"

#include <algorithm>

#include "platform/ascii_case.h"

namespace vexa::sim {
namespace {

constexpr std::string_view kBlanks = " \t";
// A null byte ends a line as well: the A call could not hand back what follows it.
constexpr std::string_view kLineEnds("\r\n\0", 3);

// An all-blank text has no non-blank character and comes back empty.
std::string_view TrimTrailing(std::string_view text, std::string_view blanks = kBlanks) {
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(0, last == std::string_view::npos ? 0 : last + 1);
}

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // min keeps substr in range when the line is all blanks and first is npos.
  return TrimTrailing(text.substr(std::min(first, text.size())));
}

std::string_view DropEnclosingQuotes(std::string_view value) {
  // Both ends must carry the same quote, so "abc' and a lone " are kept as they are.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key) {
  bool inSection = false;
  while (!text.empty()) {
    const size_t end = std::min(text.find_first_of(kLineEnds), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    // Skips the one end character. Of a CR LF pair, the LF then reads as an empty line and is
    // skipped.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (line.empty() || line.front() == ';') continue;
    const size_t close = line.find(']');
    if (line.front() == '[' && close != std::string_view::npos) {
      // Only the first section of the name counts.
      if (inSection) return std::nullopt;
      // An empty header "[]" is compared using its empty name.
      inSection = EqualsIgnoringCase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    // The first '=' splits the line, so "a=b=c" gives key a and value b=c.
    const size_t equals = line.find('=');
    if (!inSection || equals == std::string_view::npos) continue;
    if (EqualsIgnoringCase(Trim(line.substr(0, equals)), key)) {
      return DropEnclosingQuotes(Trim(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

uint32_t CopyProfileText(std::optional<std::string_view> value, const char* defaultText, char* buffer,
                         uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  // Of a default only trailing spaces go, tabs stay.
  const std::string_view text = value ? *value : TrimTrailing(defaultText != nullptr ? defaultText : "", " ");
  // A value "hello" with size 4 gives "hel" and returns 3.
  const size_t length = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = '\0';
  return static_cast<uint32_t>(length);
}

}  // namespace vexa::sim
