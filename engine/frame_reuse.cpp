#include "engine/frame_reuse.h"

#include <algorithm>
#include <new>

namespace vexa {

void FrameReuse::NextCapture(bool unchanged) {
  if (!unchanged) ++capture_;
  std::erase_if(entries_, [](const Entry& e) { return !e.asked; });
  for (Entry& e : entries_) e.asked = false;
}

FrameReuse::Entry* FrameReuse::EntryFor(const Kind& kind) {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.kind == kind; });
  return found == entries_.end() ? nullptr : &*found;
}

const FrameReuse::Frame* FrameReuse::Find(const Kind& kind) {
  Entry* entry = EntryFor(kind);
  if (entry == nullptr) return nullptr;
  entry->asked = true;
  return entry->capture == capture_ ? &entry->frame : nullptr;
}

void FrameReuse::Keep(const Kind& kind, const uint8_t* bytes, int32_t length, int32_t quality) {
  try {
    Entry* entry = EntryFor(kind);
    if (entry == nullptr) entry = &entries_.emplace_back(Entry{kind, capture_, true, {}});
    entry->capture = capture_;
    entry->asked = true;
    entry->frame.bytes.assign(bytes, bytes + length);
    entry->frame.quality = quality;
  } catch (const std::bad_alloc&) {
    std::erase_if(entries_, [&](const Entry& e) { return e.kind == kind; });
  }
}

}  // namespace vexa
