/*
 * Keeps every piece of console or debugger text and also passes it to a sink when one is set. The
 * redirect installs a sink that writes each piece to a file, with LF turned into CR LF.
 */
#include "platform/sim/sim_text_log.h"

namespace vexa::sim {

void SimTextLog::Write(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.emplace_back(text);
  if (sink_) sink_(text);
}

void SimTextLog::SetSink(std::function<void(std::string_view)> sink) {
  std::lock_guard<std::mutex> lock(mutex_);
  sink_ = std::move(sink);
}

// Clearing the sink releases the captured file and stops later text from reaching it.
SimConsoleRedirect::~SimConsoleRedirect() { console_.SetSink(nullptr); }

bool SimConsoleRedirect::RedirectToFile(const char* fileName) {
  std::shared_ptr<WritableFile> file = files_.CreateForWrite(fileName);
  if (file == nullptr) return false;
  console_.SetSink([file](std::string_view text) {
    std::string translated;
    for (const char c : text) {
      // Example: "a\nb" is written as "a\r\nb".
      if (c == '\n') translated += '\r';
      translated += c;
    }
    file->Write(reinterpret_cast<const uint8_t*>(translated.data()), translated.size());
  });
  return true;
}

std::string SimTextLog::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (const std::string& entry : entries_) text += entry;
  return text;
}

void SimTextLog::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace vexa::sim
