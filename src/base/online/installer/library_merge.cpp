/*
 * Walks an unpacked package from the top down and copies its files into the library through the
 * MergeFileSystem it is given. One Merge carries the paths and the report through the recursion:
 * folder() makes the destination folder, hands its files to file(), then descends into the
 * subfolders. A failed step is logged and the walk goes on, so a partial merge shows in the report
 * and not as an error.
 */
#include "base/online/installer/library_merge.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "platform/file_copy.h"

namespace installer {

namespace {

// Goes through UTF-16, so names with accents do not depend on the narrow character encoding of the
// system.
std::filesystem::path fs_path(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

QString shown(const QString &path)
{
    return sanitize_path_log(QDir::toNativeSeparators(path));
}

struct Merge
{
    QString extract_path;
    QString dest_path;
    // Borrowed, not owned: it has to outlive the merge.
    MergeFileSystem &files;
    MergeReport report;

    void folder(const QString &relative);
    void file(const QString &relative, const QString &name, const QString &dest_dir);
};

// `relative` is empty for the package root and otherwise joined with "/", so folder "b" inside "a"
// recurses as "a/b". Hidden and system entries are listed explicitly, since QDir would otherwise
// leave them out of both the copy and the report.
void Merge::folder(const QString &relative)
{
    const QDir source(relative.isEmpty() ? extract_path : extract_path + u'/' + relative);
    const QString dest_dir = relative.isEmpty() ? dest_path : dest_path + u'/' + relative;
    const QStringList file_names = listing_order(source.entryList(QDir::Files | QDir::Hidden | QDir::System));
    const QStringList folder_names =
        listing_order(source.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));

    const VoidResult made = files.make_path(dest_dir);
    // Without the folder no copy is tried, but its files still count as passed over, except the
    // top-level ".reg" files that file() would skip too. Subfolders are visited all the same and
    // report their own files. A folder without files leaves only the log line.
    if (!made.ok()) {
        vdlog::error(QStringLiteral("Fallo al construir estructura en ") + shown(dest_dir) + QStringLiteral(": ")
                     + made.error());
        for (const QString &name : file_names)
            if (!relative.isEmpty() || !name.toLower().endsWith(QLatin1String(".reg")))
                report.passed_over.append(relative.isEmpty() ? name : relative + u'/' + name);
    } else {
        for (const QString &name : file_names)
            file(relative, name, dest_dir);
    }
    for (const QString &name : folder_names)
        folder(relative.isEmpty() ? name : relative + u'/' + name);
}

void Merge::file(const QString &relative, const QString &name, const QString &dest_dir)
{
    // Only the root is tested: "setup.REG" there is neither copied nor reported, while
    // "sub/setup.reg" is copied like any other file.
    if (relative.isEmpty() && name.toLower().endsWith(QLatin1String(".reg")))
        return;
    const QString rel_file = relative.isEmpty() ? name : relative + u'/' + name;
    const QString dest_file = dest_dir + u'/' + name;
    const MergeFileSystem::CopyResult copied = files.copy_file(extract_path + u'/' + rel_file, dest_file);
    switch (copied.outcome) {
    case MergeFileSystem::Copy::Copied: ++report.copied; return;
    case MergeFileSystem::Copy::PermissionDenied:
        vdlog::warning(QStringLiteral("Acceso denegado, archivo en uso omitido: ") + shown(dest_file));
        break;
    case MergeFileSystem::Copy::Failed:
        vdlog::error(QStringLiteral("Error imprevisto al fusionar ") + name + QStringLiteral(": ") + copied.error);
        break;
    }
    report.passed_over.append(rel_file);
}

} // namespace

VoidResult MergeFileSystem::make_path(const QString &folder)
{
    std::error_code code;
    std::filesystem::create_directories(fs_path(folder), code);
    if (code)
        return VoidResult::failure(QString::fromLocal8Bit(code.message().c_str()));
    // A call without an error code is not taken as proof of a folder, since a plain file may hold
    // that name.
    if (!QFileInfo(folder).isDir())
        return VoidResult::failure(QStringLiteral("no es una carpeta"));
    return success();
}

MergeFileSystem::CopyResult MergeFileSystem::copy_file(const QString &source, const QString &target)
{
    const platform::FileCopy copied = platform::copy_file_over(source, target);
    switch (copied.outcome) {
    case platform::FileCopy::Outcome::Copied: return {};
    case platform::FileCopy::Outcome::PermissionDenied: return {Copy::PermissionDenied, copied.error};
    case platform::FileCopy::Outcome::Failed: break;
    }
    return {Copy::Failed, copied.error};
}

QStringList listing_order(QStringList names)
{
    // Names equal but for case fall back to an exact comparison, so "A.txt" comes before "a.txt"
    // whatever order the listing had.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

MergeReport merge_into_library(const QString &extract_path, const QString &dest_path, MergeFileSystem &files)
{
    Merge merge{QDir(extract_path).absolutePath(), dest_path, files, {}};
    merge.folder(QString());
    // A member of a local is not moved on return by itself, so the move spares a copy of the list.
    return std::move(merge.report);
}

} // namespace installer
