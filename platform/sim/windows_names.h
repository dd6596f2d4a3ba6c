#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string>

namespace vexa::sim {

// Windows compares file, device and registry names without regard to case;
// the simulated PC keys them by this folded form.
inline std::string FoldCase(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// Windows takes '/' for '\' and a run of separators inside a path for one
// ("C:\\vexadisplay.ini" built from the root "C:\"); a leading pair (a
// network or device path) stays.
inline std::string CollapseSeparators(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  const size_t keep = path.starts_with("\\\\") ? 2 : 0;
  const auto end = std::unique(path.begin() + static_cast<std::ptrdiff_t>(keep), path.end(),
                               [](char a, char b) { return a == '\\' && b == '\\'; });
  path.erase(end, path.end());
  return path;
}

}  // namespace vexa::sim
