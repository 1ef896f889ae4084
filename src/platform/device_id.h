#pragma once
// The installation's opaque device identifier: a random UUID made on first use
// and kept in "device_id.txt" of the per-user folder ($LOCALAPPDATA/VADovada,
// the home folder when LOCALAPPDATA is unset), so it stays the same across runs.
#include <QString>

namespace platform {

// The identifier, e.g. "3f2c9a1e-...". Thread-safe; never empty. When the file
// cannot be written the identifier made lives for this run only.
QString device_id();

// The per-user folder the identifier file lives in (not created here).
QString device_id_folder();

} // namespace platform
