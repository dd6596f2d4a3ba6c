#pragma once

namespace vexa {

// The modal prompt that offers a reboot after a display driver was installed.
class RebootPrompt {
 public:
  virtual ~RebootPrompt() = default;
  // Shows it and returns the button it was closed with (kIdOk to reboot now).
  virtual int Ask() = 0;
};

}  // namespace vexa
