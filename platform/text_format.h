#pragma once

#include <string>

namespace vexa {

// printf-style formatting into a string, for the console and debugger lines.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
std::string FormatText(const char* format, ...);

}  // namespace vexa
