#pragma once
// The file calls under the atomic writes: a new file held against deletion
// while it is written, its flush, and its rename over the target; the look
// of a cleanup at a file a writer may have left, and its removal.
#include <string>

#include "platform/win32/error.h"

namespace platform::win32 {

// Creates `path` (CREATE_NEW: never an existing file, ERROR_FILE_EXISTS then)
// for writing and gives it as a C runtime descriptor. Its handle shares
// reading and writing, not deletion: while it is open nobody deletes, renames
// or replaces the file, this process included, and whoever reads or writes it
// through a handle of their own still can (a library writing to the path).
WinResult<int> create_held_file(const std::wstring &path);

// Opens the file at `path` to read it (its size and last write) as a C
// runtime descriptor that shares deletion: the file can be removed while it
// is open, unless another handle that shares none holds it (a writer's).
WinResult<int> open_to_inspect(const std::wstring &path);

// Removes the file at `path` (DeleteFileW); ERROR_SHARING_VIOLATION while a
// handle that shares no deletion holds it.
WinStatus remove_file(const std::wstring &path);

// Flushes the file open at the C runtime descriptor `fd` to disk
// (FlushFileBuffers, which needs write access); ERROR_INVALID_HANDLE for a
// descriptor that is not open.
WinStatus flush_descriptor(int fd);

// Replaces `to` (or makes it) with `from` in one step, written through to
// disk before it returns (MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH).
WinStatus replace_file(const std::wstring &from, const std::wstring &to);

} // namespace platform::win32
