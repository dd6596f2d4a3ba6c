#pragma once

namespace vexa {

// The caption of the tray program's message boxes.
inline constexpr char kProgramTitle[] = "VexaDisplay";

}  // namespace vexa
