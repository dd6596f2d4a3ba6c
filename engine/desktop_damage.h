#pragma once

#include <cstdint>
#include <vector>

#include "engine/codec_api.h"

namespace vexa {

// Tells which rows of the desktop changed since the last one: a desktop where
// a cursor, a clock or a window moves needs only those rows reduced again.
// The last desktop is kept as keyed digests of its rows (the codec's
// DigestRowsC4, with a key drawn at random here), so telling reads the new
// desktop alone; different rows share a digest with a chance of at most
// 2^-64. While the desktop stays new throughout only a few rows spread over
// it are digested, to tell when it stops being new.
class DesktopDamage {
 public:
  explicit DesktopDamage(const CodecApi& codec) : codec_(codec) {}

  // Digests the desktop, flags the rows whose digests differ from the last
  // desktop's and keeps the new ones. False when every row is to be taken as
  // changed: nothing of this size was kept, the desktop is new throughout,
  // or the codec has no digests.
  bool Update(const uint8_t* image, int32_t width, int32_t height, int32_t stride);

  // Whether any of rows [first, first + count) changed in the last Update
  // that returned true.
  bool Changed(int32_t first, int32_t count) const;

  // Forgets the desktop kept.
  void Clear();

 private:
  bool UseKeyFor(int32_t width);
  bool DigestRows(const uint8_t* image, int32_t width, int32_t stride, int32_t first, int32_t count,
                  uint64_t* digests) const;
  bool DigestProbes(const uint8_t* image, int32_t width, int32_t height, int32_t stride);
  template <class LastProbe>
  bool NewThroughout(int32_t height, LastProbe lastProbe);
  void KeepProbes(int32_t width, int32_t height);
  void KeepAll(const uint8_t* image, int32_t width, int32_t height, int32_t stride);

  const CodecApi& codec_;
  std::vector<uint32_t> key_;
  int32_t keyWidth_ = 0;
  std::vector<uint64_t> digests_;  // RASTRUM_ROW_DIGEST_WORDS a row
  std::vector<uint64_t> next_;     // the new desktop's, swapped in once told
  std::vector<uint8_t> changed_;   // one flag per row
  int32_t width_ = 0, height_ = 0;
  bool valid_ = false;
  // A desktop new throughout is likely to stay so, and digesting all of it
  // would cost nearly what tracking saves: it is digested only once its probe
  // rows stop differing, and not before a number of frames that doubles while
  // it keeps being new throughout, so that a desktop whose probe rows alone
  // come and go is not digested every other frame.
  int32_t keepDelay_ = 0;
  int32_t framesUntilKeep_ = 0;
  // The probe rows' digests of this desktop, and of the last one while it is
  // not kept.
  std::vector<uint64_t> probes_, lastProbes_;
  int32_t probeWidth_ = 0, probeHeight_ = 0;
};

}  // namespace vexa
