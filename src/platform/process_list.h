#pragma once
// The list of running processes (the tasklist stand-in): image names as the
// system knows them. Tests subclass ProcessList and answer with their own list.
#include <QString>
#include <QStringList>

namespace platform {

class ProcessList
{
public:
    virtual ~ProcessList() = default;
    // One entry per process: its program's file name ("vadovada", "PolyBoard.exe").
    virtual QStringList names() const;
    // Case-insensitive; "PolyBoard.exe" also matches a program named "PolyBoard" and the reverse.
    bool is_running(const QString &image_name) const;
};

} // namespace platform
