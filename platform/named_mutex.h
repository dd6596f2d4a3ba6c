#pragma once

#include "platform/os_handle.h"

namespace vexa {

// Named mutexes the processes of a session share.
class NamedMutexes {
 public:
  virtual ~NamedMutexes() = default;
  // CreateMutexA(no security attributes, initial owner, name); alreadyExists
  // tells whether another process made it first (ERROR_ALREADY_EXISTS).
  virtual OsHandle CreateNamedMutex(const char* name, bool initialOwner, bool& alreadyExists) = 0;
  virtual void CloseMutex(OsHandle mutex) = 0;
};

}  // namespace vexa
