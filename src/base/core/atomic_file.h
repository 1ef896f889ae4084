#pragma once
// Every file the program writes goes through here: the data lands in a
// temporary file beside the target, which replaces the target only when
// complete. A failure leaves the previous file untouched.
#include "base/core/result.h"

#include <QByteArray>
#include <QString>

// Writes `data` to `path` atomically (QSaveFile, each step checked).
VoidResult write_file_atomic(const QString &path, const QByteArray &data);

// For libraries that write to a path themselves (libxlsxwriter, libzip):
// hands out a fresh temporary path in the target's folder; commit() renames
// it over the target; a destructor without commit() removes it.
class TempPathCommit
{
public:
    explicit TempPathCommit(QString target);
    ~TempPathCommit();
    TempPathCommit(const TempPathCommit &) = delete;
    TempPathCommit &operator=(const TempPathCommit &) = delete;

    const QString &temp_path() const { return m_temp; }
    const QString &target() const { return m_target; }
    VoidResult commit();

private:
    QString m_target;
    QString m_temp;
    bool m_committed = false;
};
