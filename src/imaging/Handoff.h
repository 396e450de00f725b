#pragma once

// Qt's event queue hands a posted event from the loader thread to the user-interface thread
// under Qt's own lock, which ThreadSanitizer cannot see inside the uninstrumented Qt library.
// These annotations tell it about that real synchronisation; without TSan they are nothing.

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUVEL_TSAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUVEL_TSAN 1
#endif

#ifdef QUVEL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace quvel::imaging {

// Call on the sending thread once the object is complete, before handing it over.
inline void HandOver(const void* object) {
#ifdef QUVEL_TSAN
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

// Call on the receiving thread before touching the object.
inline void TakeOver(const void* object) {
#ifdef QUVEL_TSAN
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}

}  // namespace quvel::imaging
