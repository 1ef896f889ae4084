#pragma once
// A folder of the shared temporary folder that only this user can enter.
#include <QString>

namespace platform {

struct PrivateTempFolder
{
    QString path;    // empty when no folder could be had
    QString error;   // why, when `path` is empty
};

// "vadovada-" + the user id below QDir::tempPath(), made with owner-only
// access (0700) when missing, access narrowed to the owner when wider. One
// that is a link, not a folder or not the user's own is not used: a fresh
// private folder made for this process ("vadovada-<uid>-XXXXXX") is used
// instead, the same one for the rest of the run. Thread-safe.
PrivateTempFolder private_temp_folder();

} // namespace platform
