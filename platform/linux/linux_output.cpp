/*
 * Writes text to the chosen stream, or drops it when the stream is null.
 */
#include "platform/linux/linux_output.h"

namespace vexa {

void StreamOutput::Write(std::string_view text) {
  if (stream_ == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), stream_);
  // Each write is flushed so the text shows at once.
  std::fflush(stream_);
}

}  // namespace vexa
