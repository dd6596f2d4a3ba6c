#pragma once

#include <cstdio>
#include <string>

// The checks of a wine test program: one line per check, and the exit code.
class CheckList {
 public:
  void Check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures_;
  }
  int Finish() const {
    std::printf("%d failed\n", failures_);
    return failures_ == 0 ? 0 : 1;
  }

 private:
  int failures_ = 0;
};
