/*
 * Formats printf-style arguments in two passes: the first measures the text, the second writes it.
 */
#include "platform/text_format.h"

#include <cstdarg>
#include <cstdio>

namespace vexa {

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list sizing;
  // The measuring vsnprintf uses up its va_list, so it gets a copy and the original stays for the
  // writing pass.
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  std::string text;
  if (length > 0) {
    // One more byte makes room for the null that vsnprintf writes; a length of 5 needs a buffer of
    // 6, which is then cut back to 5.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
  }
  va_end(args);
  return text;
}

}  // namespace vexa
