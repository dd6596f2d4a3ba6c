// An X screen the tests own: an Xvfb server on a display it picks itself,
// with a known picture painted on the root window and kept there.
#pragma once

#include <memory>
#include <string>

#include "child_process.h"
#include "platform/bgr888_image.h"

namespace vexa::bed {

class XDesktop {
 public:
  // Starts the server; Running() says whether it came up.
  XDesktop(int width, int height);
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  bool Running() const { return connection_ != nullptr; }
  // ":N", for DISPLAY.
  const std::string& Display() const { return display_; }
  // Makes the picture the root window's background, so it stays on the
  // screen with no client drawing it, and reads the screen back: false
  // unless every pixel shows as painted. The picture must fill the screen.
  bool Paint(const Bgr888Image& picture);
  // Ends the server, as when the X session goes away.
  void Stop();
  // The server's own lines, for a failure's message.
  std::string Log() const { return server_ != nullptr ? server_->Errors() : std::string(); }

 private:
  struct Connection;
  bool ReadScreen(Bgr888Image& screen);

  int width_;
  int height_;
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace vexa::bed
