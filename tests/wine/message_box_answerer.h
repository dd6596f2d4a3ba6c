#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct AnsweredBox {
  std::string title;
  std::string text;
  std::string button;
};

// Sits in front of the screen while the program runs: finds each message box
// this process shows, reads its title and text, and presses its first button,
// as a person would.
class MessageBoxAnswerer {
 public:
  MessageBoxAnswerer();
  ~MessageBoxAnswerer();
  MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
  MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

  std::vector<AnsweredBox> Answered();

 private:
  void Watch();
  void Answer(HWND box);

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<AnsweredBox> answered_;
  std::vector<HWND> pressed_;
  std::thread watcher_;
};
