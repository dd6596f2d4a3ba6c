#pragma once

#include <memory>
#include <string>

#include "platform/library_loader.h"

namespace vexa::sim {

// A library of the machine the simulated PC runs on, by its own path; null
// when it can't be loaded.
std::unique_ptr<LoadedLibrary> OpenHostLibrary(const std::string& hostPath);

}  // namespace vexa::sim
