#pragma once

#include <cstdint>
#include <vector>

namespace vexa {

// The last desktop in 4-byte rows, kept to tell which rows the next one
// changed: a desktop where a cursor, a clock or a window moves needs only
// those rows reduced again. Only the changed rows are copied into it. While
// the desktop stays new throughout it is not copied at all: only a few rows
// spread over it are kept, to tell when it stops being new.
class DesktopDamage {
 public:
  // Compares the desktop with the one kept, flags the rows that differ and
  // keeps it. False when every row is to be taken as changed: nothing of
  // this size was kept, or the desktop is new throughout.
  bool Update(const uint8_t* image, int32_t width, int32_t height, int32_t stride);

  // Whether any of rows [first, first + count) changed in the last Update
  // that returned true.
  bool Changed(int32_t first, int32_t count) const;

  // Forgets the desktop kept.
  void Clear();

 private:
  void KeepProbes(const uint8_t* image, int32_t width, int32_t height, int32_t stride);
  void KeepAll(const uint8_t* image, int32_t width, int32_t height, int32_t stride);

  std::vector<uint8_t> kept_;     // width_ * 4 bytes a row
  std::vector<uint8_t> changed_;  // one flag per row
  int32_t width_ = 0, height_ = 0;
  bool valid_ = false;
  // A desktop new throughout is likely to stay so, and copying all of it
  // would cost nearly what tracking saves: it is copied only once its probe
  // rows stop differing, and not before a number of frames that doubles while
  // it keeps being new throughout, so that a desktop whose probe rows alone
  // come and go is not copied every other frame.
  int32_t keepDelay_ = 0;
  int32_t framesUntilKeep_ = 0;
  // The probe rows of the last desktop while it is not kept, one after another.
  std::vector<uint8_t> probes_;
  int32_t probeWidth_ = 0, probeHeight_ = 0;
};

}  // namespace vexa
