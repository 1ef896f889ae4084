#pragma once
// Where the application's shipped files are and where its output goes.
// No state beyond a test override; nothing is cached.
#include <QString>

// The application base folder (absolute): the folder of the running executable,
// where resources.rcc and the shipped assets sit.
QString get_base_path();

// `relative_path` below the base folder, whether or not something exists there.
// Leading "/" and "\" are dropped and "\" become "/" ("\assets\logo.png" and
// "assets/logo.png" give the same path); an empty path gives the base folder.
QString get_resource_path(const QString &relative_path);

// ":/" + the cleaned path when the registered Qt resources hold it, else the
// path below the base folder when something exists there, else the ":/" form.
QString resolve_qt_resource(const QString &relative_path);

// Absolute by this platform's rule, or in the Windows drive ("C:\", "C:/")
// or network-share ("\\server", "//server") form.
bool is_absolute_path(const QString &path);

// The output-path rule: an absolute path comes back unchanged; a relative one
// goes below the base folder when a probe file ".write_test" can be created and
// removed there, else below the Documents folder. Creates no folder. Probes are
// serialised within the process.
QString obtener_ruta_trabajo(const QString &ruta_propuesta);

// The path with the account name hidden, for log lines: the component after
// "Users" in a Windows path (any case) and after "home" in a POSIX path
// becomes "***".
QString sanitize_path_log(const QString &filepath);

// A free text (an error message from another layer) with the account name of
// every path in it hidden the same way: "C:\Users\<name>" (either slash, any
// case) and "/home/<name>" become "C:\Users\***" and "/home/***".
QString sanitize_paths_in_text(const QString &text);

namespace paths_testing {
// Replaces the base folder (an empty text restores the executable's folder).
void set_base_path_override(const QString &path);
} // namespace paths_testing
