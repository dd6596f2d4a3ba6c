/*
 * Declares the named-mutex port, whose creation also reports a mutex already existing under that
 * name.
 */
#pragma once

#include "platform/named_mutex.h"

namespace vexa::win32 {

class Win32NamedMutexes final : public NamedMutexes {
 public:
  OsHandle CreateNamedMutex(const char* name, bool initialOwner, bool& alreadyExists) override;
  void CloseMutex(OsHandle mutex) override;
};

}  // namespace vexa::win32
