// One owner for a GObject reference, so every testbed object and handler is
// released exactly once.
#pragma once

#include <glib-object.h>

#include <memory>

namespace vexa::bed {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

template <class T>
using GObjectRef = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference on `object` (one the caller only borrows).
template <class T>
GObjectRef<T> RefObject(T* object) {
  return GObjectRef<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace vexa::bed
