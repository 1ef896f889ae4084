#include "platform/device_id.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QUuid>

#include <mutex>

#include "platform/environment.h"

namespace platform {

namespace {

const QString kFileName = QStringLiteral("device_id.txt");

// A stored identifier is accepted only in the form we write; anything else is remade.
QString read_id(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.read(128)).trimmed();
    const QUuid uuid(text);
    return uuid.isNull() ? QString() : uuid.toString(QUuid::WithoutBraces);
}

// Writes beside the target and renames without replacing, so two processes
// starting together agree on the identifier that landed first.
bool store_new_id(const QString &path, const QString &id)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString temp = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QFile file(temp);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QByteArray bytes = id.toLatin1() + '\n';
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.close();
            QFile::remove(temp);
            return false;
        }
    }
    if (QFile::rename(temp, path))
        return true;
    QFile::remove(temp);
    return false;
}

} // namespace

QString device_id_folder()
{
    return QDir(local_app_data_folder().value_or(home_folder())).filePath(QStringLiteral("VADovada"));
}

QString device_id()
{
    static std::mutex mutex;
    static QHash<QString, QString> known; // by file path: tests move the per-user folder
    const std::lock_guard<std::mutex> lock(mutex);

    const QString path = QDir(device_id_folder()).filePath(kFileName);
    QString id = read_id(path);
    if (id.isEmpty()) {
        // Keep this run's value when an earlier write failed; try to store it again.
        id = known.value(path, QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (!store_new_id(path, id)) {
            const QString winner = read_id(path); // another process got there first
            if (!winner.isEmpty()) {
                id = winner;
            } else if (QFile::exists(path)) { // a damaged file: replace it
                QFile::remove(path);
                store_new_id(path, id);
            }
        }
    }
    known.insert(path, id);
    return id;
}

} // namespace platform
