#pragma once
// Polyboard library paths as the registry and the package's registry file hold
// them. A path with a drive ("C:...") or a backslash is in Windows form and is
// handled the Windows way; any other path is a path of this system ("/...").
#include <QString>

namespace installer {

bool is_windows_form(const QString &path);

// The parent folder of a `Folders` value, after normalising it: separators
// unified, "." and ".." resolved, repeated and trailing separators dropped. A
// root keeps its separator (the parent of "C:\methods" is "C:\", of "/methods" "/").
QString parent_of_library_value(const QString &value);

// The library folder as it goes into a registry file's quoted text: trailing
// separators removed and every backslash doubled; in Windows form every forward
// slash becomes a doubled backslash as well.
QString escape_library_path(const QString &dest_path);

} // namespace installer
