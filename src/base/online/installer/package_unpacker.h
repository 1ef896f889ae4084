#pragma once
// Unpacks a configuration package held in memory into a folder, entry by entry,
// without letting any entry land outside it. Every entry becomes a plain file
// or folder (never a link). Inflated bytes are counted as they are read, so a
// package cannot fill the disk whatever sizes it declares.
#include <QByteArray>
#include <QString>

#include <optional>

namespace installer {

struct UnpackLimits
{
    qint64 max_bytes = qint64(512) * 1024 * 1024; // inflated, all entries together
    qint64 max_entries = 20000;
};

struct UnpackResult
{
    enum class Outcome { Done, TooLarge, PermissionDenied, Failed };
    Outcome outcome = Outcome::Done;
    QString error; // the archive reader's or the file system's text (Failed, PermissionDenied)
};

// Where an entry goes, relative to the extraction folder ("/" separators):
// "\" is a separator too, leading separators are dropped, "." and ".." are
// resolved. Empty when the entry is passed over silently (a name of separators
// only); none when it would land outside (a ".." above the folder, a drive).
std::optional<QString> entry_target(const QString &name);

// Entries that escape are logged ("Seguridad: Intento de Zip Slip bloqueado
// para archivo: {name}") and passed over; an entry naming another drive
// ("C:evil.txt") fails the whole package (Failed). New files get the current time.
UnpackResult unpack_package(const QByteArray &zip, const QString &extract_path, UnpackLimits limits = {});

} // namespace installer
