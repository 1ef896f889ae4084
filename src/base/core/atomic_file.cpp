#include "base/core/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

VoidResult write_file_atomic(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return VoidResult::failure(path + QStringLiteral(": ") + file.errorString());
    if (file.write(data) != data.size()) {
        const QString err = file.errorString();
        file.cancelWriting();
        return VoidResult::failure(path + QStringLiteral(": ") + err);
    }
    if (!file.commit())
        return VoidResult::failure(path + QStringLiteral(": ") + file.errorString());
    return success();
}

TempPathCommit::TempPathCommit(QString target)
    : m_target(std::move(target))
{
    const QFileInfo info(m_target);
    m_temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
             + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
}

TempPathCommit::~TempPathCommit()
{
    if (!m_committed)
        QFile::remove(m_temp);
}

VoidResult TempPathCommit::commit()
{
    const QByteArray from = QFile::encodeName(m_temp);
    const QByteArray to = QFile::encodeName(m_target);
    if (std::rename(from.constData(), to.constData()) != 0)
        return VoidResult::failure(m_target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    m_committed = true;
    return success();
}
