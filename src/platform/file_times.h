#pragma once
// When a file was last written, to the precision the file system keeps.
#include <QString>

#include <optional>

namespace platform {

// Seconds since 1970-01-01 UTC of the last write of the file at `path`, with
// the fraction the file system keeps (nanoseconds here, 100 ns ticks on
// Windows), as far as a double holds it. Nothing when the file cannot be
// reached (missing, or a folder on the way that may not be entered). No
// handle is opened: a file another program is writing is read too.
std::optional<double> file_modified_seconds(const QString &path);

} // namespace platform
