#pragma once

#include "png_file.h"

namespace vexa::demo {

// The live screen of the X server $DISPLAY names, read whole each call.
class X11Screen {
 public:
  // Connects when $DISPLAY is set and the server answers.
  X11Screen();
  ~X11Screen();
  X11Screen(const X11Screen&) = delete;
  X11Screen& operator=(const X11Screen&) = delete;

  bool Connected() const { return display_ != nullptr; }
  // The screen in blue, green, red pixels; false when it can't be read.
  bool Grab(Bgr888Image& image);

 private:
  void* display_ = nullptr;
};

}  // namespace vexa::demo
