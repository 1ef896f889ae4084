#pragma once
// A per-thread object kept for the thread's life, such as a buffer reused
// from one call to the next.
//
// Never a `thread_local` object with a destructor: in the Windows build
// (mingw-w64, emulated TLS) a thread's TLS blocks may be freed before the
// destructors of its thread_local objects run, so a pool thread ending
// corrupts the heap. Qt's per-thread storage deletes the object itself when
// the thread finishes. A `thread_local` of a trivially destructible type
// (a number, a pointer, a plain struct) is safe.
#include <QThreadStorage>

template <typename T>
T &thread_scratch()
{
    static QThreadStorage<T *> storage;
    if (!storage.hasLocalData())
        storage.setLocalData(new T());
    return *storage.localData();
}
