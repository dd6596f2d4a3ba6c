/*
 * Keeps the last frame per target kind with the capture generation it came from. NextCapture
 * advances the generation only on change, Find returns a frame while its generation matches, and
 * Keep swaps a new buffer in.
 */
#include "engine/frame_reuse.h"

#include <algorithm>
#include <new>

namespace vexa {

void FrameReuse::NextCapture(bool unchanged) {
  // E.g. a frame kept at generation 4 is found after an unchanged capture but not after a changed
  // one, which makes the generation 5.
  if (!unchanged) ++capture_;
  // Only entries that Find or Keep touched during the last capture survive.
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

const FrameReuse::Frame* FrameReuse::Keep(const Kind& kind, std::vector<uint8_t>& buffer, int32_t length,
                                          int32_t quality) {
  Entry* entry = EntryFor(kind);
  if (entry == nullptr) {
    try {
      entry = &entries_.emplace_back(Entry{kind, capture_, true, {}});
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  entry->capture = capture_;
  entry->asked = true;
  entry->frame.bytes.swap(buffer);
  entry->frame.length = length;
  entry->frame.quality = quality;
  return &entry->frame;
}

}  // namespace vexa
