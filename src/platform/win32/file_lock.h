#pragma once
// A lock between processes held through an open file handle (LockFileEx):
// the system lets it go when the handle is closed or its process ends.
#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

// Opens (or makes) the file at `path` and takes its lock without waiting.
// The handle (as a pointer) when taken, with `holder` written into the file;
// nullptr when another handle holds it now; the system's error when no lock
// can be had there. The lock covers a byte far past the file's text, so the
// text stays readable by those who wait.
WinResult<void *> try_lock_file(const std::wstring &path, const std::string &holder);

// Marks the file for removal and closes `handle`, which lets the lock go.
void unlock_file(void *handle);

} // namespace platform::win32
