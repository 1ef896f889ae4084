#pragma once
// A file copied over another the way the installer merges a library: written
// beside the target and renamed over it, so that the old file stays whole
// until the copy is complete and a link is replaced, never written through.
#include <QString>

namespace platform {

struct FileCopy
{
    enum class Outcome { Copied, PermissionDenied, Failed };
    Outcome outcome = Outcome::Copied;
    QString error; // the system's reason when it was not copied
};

// Replaces `target` by a copy of `source` with its time stamps and
// permissions (on Windows its read-only flag). PermissionDenied when the
// target's folder or the target itself may not be written or is in use.
FileCopy copy_file_over(const QString &source, const QString &target);

} // namespace platform
