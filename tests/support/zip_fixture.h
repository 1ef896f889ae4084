#pragma once
// Writes ZIP archives for the project-file tests, members as they are given.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QTest>

#include <zip.h>

// An archive at `path` holding `members` (name, bytes) in their order, stored
// with libzip's default method.
inline void write_zip(const QString &path, const QList<QPair<QByteArray, QByteArray>> &members)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(archive);
    for (const auto &[name, data] : members) {
        zip_source_t *src = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        QVERIFY(zip_file_add(archive, name.constData(), src, 0) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}
