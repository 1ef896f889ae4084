#pragma once
// This process's resident memory from /proc (Linux), for tests and timed
// programs that bound or report what a piece of work takes.
#include <QFile>

// "VmRSS:" (resident now) or "VmHWM:" (the peak) of /proc/self/status, in
// bytes; -1 when it cannot be read.
inline qint64 memory_bytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Resets the peak so the next VmHWM is the peak from here on.
inline void reset_peak_memory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}
