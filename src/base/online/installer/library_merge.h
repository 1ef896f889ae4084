#pragma once
// Merges an unpacked package into the Polyboard library folder: every folder
// of the package into the folder of the same relative path there (created when
// missing), every file copied over the library's, keeping the unpacked file's
// time stamps and read-only flag. Top-level ".reg" files are not copied. A file
// or folder that cannot be written is passed over, logged and reported.
#include <QString>
#include <QStringList>

#include "base/core/result.h"

namespace installer {

// The two file-system steps of the merge, so tests can refuse them.
class MergeFileSystem
{
public:
    virtual ~MergeFileSystem() = default;
    // Creates `folder` with every missing parent (an existing one is no error).
    virtual VoidResult make_path(const QString &folder);

    enum class Copy { Copied, PermissionDenied, Failed };
    struct CopyResult
    {
        Copy outcome = Copy::Copied;
        QString error;
    };
    // Replaces `target` (a file, or a link, which is replaced and not followed)
    // by a copy of `source`; the old file stays whole until the copy is complete.
    virtual CopyResult copy_file(const QString &source, const QString &target);
};

struct MergeReport
{
    int copied = 0;
    QStringList passed_over; // library-relative paths of the files not copied, in merge order
};

// Folder-listing order: names compared in any case, as NTFS lists them.
QStringList listing_order(QStringList names);

MergeReport merge_into_library(const QString &extract_path, const QString &dest_path, MergeFileSystem &files);

} // namespace installer
