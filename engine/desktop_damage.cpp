#include "engine/desktop_damage.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>
#include <random>

namespace vexa {
namespace {

constexpr int32_t kProbeRows = 8;
// About a second at the engine's rate: a desktop that stops changing
// everywhere is tracked again soon after.
constexpr int32_t kLongestKeepDelay = 32;
constexpr size_t kWords = RASTRUM_ROW_DIGEST_WORDS;

int32_t ProbeCount(int32_t height) { return std::min(kProbeRows, height); }

// Probe row i of ProbeCount(height): the middles of equal bands.
int32_t ProbeRow(int32_t i, int32_t height) {
  const int32_t probes = ProbeCount(height);
  return static_cast<int32_t>((2 * int64_t{i} + 1) * height / (2 * probes));
}

bool SameDigest(const uint64_t* a, const uint64_t* b) { return std::equal(a, a + kWords, b); }

uint64_t* RowDigest(std::vector<uint64_t>& digests, int32_t y) {
  return digests.data() + kWords * static_cast<size_t>(y);
}

}  // namespace

bool DesktopDamage::Update(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  const bool tracking = valid_ && width == width_ && height == height_;
  // Only the last frame put off digests its probe rows, for the next to be
  // told against; the others digest nothing.
  const bool putOff = !tracking && framesUntilKeep_ > 0;
  if (putOff && --framesUntilKeep_ > 0) return false;
  if (codec_.DigestRowsC4 == nullptr || !UseKeyFor(width) || !DigestProbes(image, width, height, stride)) {
    Clear();
    return false;
  }
  if (!tracking) {
    if (putOff || (probeWidth_ == width && probeHeight_ == height &&
                   NewThroughout(height, [&](int32_t i, int32_t) { return RowDigest(lastProbes_, i); }))) {
      KeepProbes(width, height);
    } else {
      KeepAll(image, width, height, stride);
    }
    return false;
  }
  if (NewThroughout(height, [&](int32_t, int32_t y) { return RowDigest(digests_, y); })) {
    valid_ = false;
    keepDelay_ = std::min(std::max(1, 2 * keepDelay_), kLongestKeepDelay);
    framesUntilKeep_ = keepDelay_;
    return false;
  }
  keepDelay_ = 0;
  if (!DigestRows(image, width, stride, 0, height, next_.data())) {
    Clear();
    return false;
  }
  for (int32_t y = 0; y < height; ++y)
    changed_[static_cast<size_t>(y)] = !SameDigest(RowDigest(next_, y), RowDigest(digests_, y));
  digests_.swap(next_);
  return true;
}

bool DesktopDamage::Changed(int32_t first, int32_t count) const {
  const auto begin = changed_.begin() + first;
  return std::find(begin, begin + count, uint8_t{1}) != begin + count;
}

void DesktopDamage::Clear() {
  std::vector<uint32_t>().swap(key_);
  std::vector<uint64_t>().swap(digests_);
  std::vector<uint64_t>().swap(next_);
  std::vector<uint8_t>().swap(changed_);
  std::vector<uint64_t>().swap(probes_);
  std::vector<uint64_t>().swap(lastProbes_);
  keyWidth_ = 0;
  valid_ = false;
  keepDelay_ = framesUntilKeep_ = 0;
  probeWidth_ = probeHeight_ = 0;
}

// A new key for each width: digests made with another key are not told
// against, so whatever was kept is dropped.
bool DesktopDamage::UseKeyFor(int32_t width) {
  if (keyWidth_ == width) return true;
  Clear();
  try {
    key_.resize(RASTRUM_ROW_DIGEST_KEY_WORDS(static_cast<size_t>(width)));
    std::random_device random;
    for (uint32_t& word : key_) word = random();
  } catch (const std::exception&) {  // no memory, or no source of randomness
    std::vector<uint32_t>().swap(key_);
    return false;
  }
  keyWidth_ = width;
  return true;
}

bool DesktopDamage::DigestRows(const uint8_t* image, int32_t width, int32_t stride, int32_t first, int32_t count,
                               uint64_t* digests) const {
  return codec_.DigestRowsC4(image + static_cast<ptrdiff_t>(stride) * first, stride, width, count, key_.data(),
                             digests) == RASTRUM_OK;
}

bool DesktopDamage::DigestProbes(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  try {
    probes_.resize(kWords * static_cast<size_t>(ProbeCount(height)));
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int32_t i = 0; i < ProbeCount(height); ++i)
    if (!DigestRows(image, width, stride, ProbeRow(i, height), 1, RowDigest(probes_, i))) return false;
  return true;
}

// Whether the probe rows all differ from those of the last desktop, probe i's
// digest at lastProbe(i, row), as on a video or a scrolled page: digesting
// the rest would find the same.
template <class LastProbe>
bool DesktopDamage::NewThroughout(int32_t height, LastProbe lastProbe) {
  for (int32_t i = 0; i < ProbeCount(height); ++i)
    if (SameDigest(RowDigest(probes_, i), lastProbe(i, ProbeRow(i, height)))) return false;
  return true;
}

void DesktopDamage::KeepProbes(int32_t width, int32_t height) {
  lastProbes_.swap(probes_);
  probeWidth_ = width;
  probeHeight_ = height;
}

void DesktopDamage::KeepAll(const uint8_t* image, int32_t width, int32_t height, int32_t stride) {
  valid_ = false;
  const size_t words = kWords * static_cast<size_t>(height);
  try {
    digests_.resize(words);
    next_.resize(words);
    changed_.resize(static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    Clear();
    return;
  }
  if (!DigestRows(image, width, stride, 0, height, digests_.data())) {
    Clear();
    return;
  }
  width_ = width;
  height_ = height;
  valid_ = true;
}

}  // namespace vexa
