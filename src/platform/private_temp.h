#pragma once
// A folder of the shared temporary folder that only this user can enter.
#include <QString>
#include <QStringList>

namespace platform {

struct PrivateTempFolder
{
    QString path; // empty when no folder could be had
    QString error; // why, when `path` is empty
};

// Where the private folder may go, in order: QDir::tempPath() (TMPDIR) and
// the system's temporary folder when they exist, then the user's own cache
// folder. Absolute folders only, never the root, each once.
QStringList private_temp_bases();

// "vadovada-" + the user id below the first usable base of
// private_temp_bases(), made with owner-only access (0700) when missing,
// access narrowed to the owner when wider. One that is a link, not a folder
// or not the user's own is not used: a fresh private folder made for this
// process ("vadovada-<uid>-XXXXXX") is used instead, the same one for the
// rest of the run. A base where neither can be made gives way to the next;
// a missing base is made first.
// Thread-safe.
PrivateTempFolder private_temp_folder();
// The same below the given bases.
PrivateTempFolder private_temp_folder(const QStringList &bases);

// Test seam: the bases that private_temp_folder() tries instead of
// private_temp_bases(); an empty list restores those.
void set_private_temp_bases(const QStringList &bases);

} // namespace platform
