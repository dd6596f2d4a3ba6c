#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver_entry.h"

// What the miniport must answer, written once and run both against its source
// (linked with a fake video port) and against the built auxdisp.sys (loaded
// into a test process with its imports bound to the same fake).

struct Finding {
  bool ok;
  std::string what;
};

class Findings {
 public:
  void Expect(bool ok, std::string what) { list_.push_back({ok, std::move(what)}); }
  const std::vector<Finding>& List() const { return list_; }

 private:
  std::vector<Finding> list_;
};

// Runs the entry point against video ports that accept or reject each record
// size: the sizes offered in order, the status returned, and the record itself.
void CheckRegistration(PDRIVER_ENTRY entry, Findings& findings);

// The record of one registration with a video port that accepts at once,
// its fields checked against the table of the record.
std::optional<VIDEO_HW_INITIALIZATION_DATA> Register(PDRIVER_ENTRY entry, Findings& findings);

// Calls every callback of the record as the video port would and checks each
// answer and that nothing handed in was written except the status block.
void CheckCallbacks(const VIDEO_HW_INITIALIZATION_DATA& record, Findings& findings);
