#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace vexa::sim {

// Windows compares file, device and registry names without regard to case;
// the simulated PC keys them by this folded form.
inline std::string FoldCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

}  // namespace vexa::sim
