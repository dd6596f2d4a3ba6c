#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexa::sim {

// The value of key in section of an ANSI profile file's text, as Windows reads
// it: lines end in CR LF, LF or CR; names of sections and keys compare without
// regard to case; blanks around names and values do not count; a line whose
// first non-blank is ';' is a comment (a ';' later on a line belongs to the
// value); quotes enclosing a whole value are dropped. Of repeated sections
// and keys the first in the file counts. nullopt when the section or the key
// is missing.
// The view points into text.
std::optional<std::string_view> FindProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key);

// What GetPrivateProfileStringA puts in buffer for a value found (or, when
// there is none, for defaultText without its trailing spaces; null reads as
// ""): the text cut to size - 1 characters and a null. Returns the number of
// characters copied.
uint32_t CopyProfileText(std::optional<std::string_view> value, const char* defaultText, char* buffer,
                         uint32_t size);

}  // namespace vexa::sim
