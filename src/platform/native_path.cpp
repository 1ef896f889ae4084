/*
 * Both directions use QFile's name encoding; changing one without the other would break the round
 * trip.
 */
#include "platform/native_path.h"

#include <QFile>

namespace platform {

std::filesystem::path to_fs_path(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString from_fs_path(const std::filesystem::path &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

} // namespace platform
