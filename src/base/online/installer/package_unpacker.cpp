/*
 * Unpacks a zip archive from memory with libzip. unpack_package opens it, adds up the declared
 * sizes, then takes the entries in archive order: entry_target turns each name into a relative
 * path and write_entry inflates the data, with one running total shared by all entries. The first
 * failure returns at once and leaves what was already written, so the caller has to deal with a
 * half-filled folder.
 */
#include "base/online/installer/package_unpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

#include <memory>

#include "base/settings/logger.h"

namespace installer {

namespace {

// Discarding closes the archive without writing changes and also releases the source it took over
// when it was opened.
struct ZipCloser
{
    void operator()(zip_t *z) const
    {
        if (z)
            zip_discard(z);
    }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *f) const
    {
        if (f)
            zip_fclose(f);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

UnpackResult failed(const QString &error)
{
    return {UnpackResult::Outcome::Failed, error};
}

// Reads the error state of the file, so it has to be called before another operation on that file
// changes it. Refused permission gets its own outcome.
UnpackResult file_error(const QFile &file)
{
    const QString text = file.fileName() + QStringLiteral(": ") + file.errorString();
    if (file.error() == QFileDevice::PermissionsError)
        return {UnpackResult::Outcome::PermissionDenied, text};
    return failed(text);
}

// Unlike the drive test for library paths, this one accepts non-ASCII letters as well.
bool has_drive(const QString &name)
{
    return name.size() >= 2 && name.at(1) == u':' && name.at(0).isLetter();
}

// Streams one entry into `target`, adding what it inflates to `total`.
UnpackResult write_entry(zip_t *archive, zip_uint64_t index, const QString &target, qint64 &total,
                         const UnpackLimits &limits)
{
    // An archive need not list its folders as entries, so the parents are made for each file.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return failed(QStringLiteral("No se pudo crear la carpeta de ") + target);
    ZipFilePtr entry(zip_fopen_index(archive, index, 0));
    if (!entry)
        return failed(QString::fromUtf8(zip_error_strerror(zip_get_error(archive))));
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file_error(out);
    static constexpr qint64 kPiece = 64 * 1024;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), zip_uint64_t(kPiece));
        if (n < 0)
            return failed(QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry.get()))));
        if (n == 0)
            break;
        total += n;
        // Checked before the write, so the piece that crosses the limit never reaches the disk.
        // With a limit of 100,000, pieces of 65,536 and 34,464 bytes still pass, and one byte more
        // gives TooLarge.
        if (total > limits.max_bytes)
            return {UnpackResult::Outcome::TooLarge, {}};
        if (out.write(buffer.constData(), n) != n)
            return file_error(out);
    }
    // QFile buffers its writes, so a full disk may show only here; closing in the destructor would
    // lose that error.
    if (!out.flush())
        return file_error(out);
    return {};
}

} // namespace

std::optional<QString> entry_target(const QString &name)
{
    QString path = name;
    path.replace(u'\\', u'/');
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.isEmpty())
        return QString();
    // Tested after the leading separators are gone, so "/C:/x" is caught like "C:/x".
    if (has_drive(path))
        return std::nullopt;
    QStringList kept;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            // Judged step by step: "a/../b" becomes "b", while "a/../../b" climbs above the folder
            // at the second ".." and gives none. A name such as "a/.." resolves to an empty path.
            if (kept.isEmpty())
                return std::nullopt;
            kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return kept.join(u'/');
}

UnpackResult unpack_package(const QByteArray &zip, const QString &extract_path, UnpackLimits limits)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `zip`, which must stay
    // unchanged until the archive is closed.
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!source) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed(text);
    }
    ZipPtr archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // The archive owns the source only once opening succeeds, so after a failure it is freed
        // here.
        zip_source_free(source);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return failed(text);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > limits.max_entries)
        return {UnpackResult::Outcome::TooLarge, {}};
    // Declared sizes refuse an honest bomb before anything is written; the
    // count while inflating catches one that lies.
    qint64 declared = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        // Each size is capped at one above the limit, so a huge value can neither turn negative in
        // the cast nor overflow the sum. With a limit of 100, a declared 5,000 counts as 101 and
        // is refused. An entry without a declared size adds nothing here and is left to the count
        // while inflating.
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            declared += qint64(qMin<zip_uint64_t>(st.size, zip_uint64_t(limits.max_bytes) + 1));
        if (declared > limits.max_bytes)
            return {UnpackResult::Outcome::TooLarge, {}};
    }

    const QString base = QDir(extract_path).absolutePath();
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *raw = zip_get_name(archive.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!raw)
            return failed(QString::fromUtf8(zip_error_strerror(zip_get_error(archive.get()))));
        QString name = QString::fromUtf8(raw);
        // Read from the raw name, because entry_target drops the trailing separator that marks a
        // folder.
        const bool directory = name.endsWith(u'/') || name.endsWith(u'\\');
        const std::optional<QString> relative = entry_target(name);
        // entry_target gives none both for a drive and for a climb above the folder. Stripping the
        // name the same way lets the drive test tell them apart: a drive ends the unpacking, a
        // climb skips one entry.
        while (name.startsWith(u'/') || name.startsWith(u'\\'))
            name.remove(0, 1);
        // A name on another drive cannot be compared with the extraction folder
        // at all: the package is refused, not just the entry.
        if (has_drive(name))
            return failed(
                QStringLiteral("la entrada \"") + name
                + QStringLiteral("\" nombra otra unidad y no se puede comparar con la carpeta de extracción"));
        if (!relative) {
            vdlog::warning(QStringLiteral("Seguridad: Intento de Zip Slip bloqueado para archivo: ") + name);
            continue;
        }
        if (relative->isEmpty())
            continue;
        const QString target = base + u'/' + *relative;
        if (directory) {
            if (!QDir().mkpath(target))
                return failed(QStringLiteral("No se pudo crear la carpeta ") + target);
            continue;
        }
        UnpackResult written = write_entry(archive.get(), zip_uint64_t(i), target, total, limits);
        if (written.outcome != UnpackResult::Outcome::Done)
            return written;
    }
    return {};
}

} // namespace installer
