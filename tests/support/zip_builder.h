#pragma once
// Builds ZIP archives in memory for the installer's tests and benchmarks:
// files with any name (escaping ones included), folders, links, and large
// runs of zeros generated while they are compressed (nothing held in memory).
#include <QByteArray>
#include <QList>
#include <QString>

#include <ctime>
#include <memory>

class ZipBuilder
{
public:
    ZipBuilder();
    ~ZipBuilder();
    ZipBuilder(const ZipBuilder &) = delete;
    ZipBuilder &operator=(const ZipBuilder &) = delete;

    ZipBuilder &file(const QString &name, const QByteArray &data, bool stored = false);
    ZipBuilder &dir(const QString &name);
    ZipBuilder &link(const QString &name, const QByteArray &target);
    ZipBuilder &zeros(const QString &name, qint64 size);
    // The date stored with every later entry (none: the time of building).
    ZipBuilder &dated(std::time_t when);
    QByteArray build();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// A stored single-entry archive of exactly `total` bytes (the entry's data
// filled so the archive reaches that size).
QByteArray zip_of_exact_size(qint64 total);

// The archive with the uncompressed size of every entry rewritten as `size`
// in the local and the central headers (a package that lies about its size).
QByteArray with_declared_size(QByteArray zip, quint32 size);
