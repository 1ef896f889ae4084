// The device identifier (platform/device_id.h) on Windows: a name-based UUID
// made from the machine's installation GUID under a namespace of this
// program, so it stays the same for the installation (also across reinstalls
// of the program and for every account) and never reveals the machine GUID
// itself. Where that GUID cannot be read, the computer and account names take
// its place.
#include "platform/device_id.h"

#include <QDir>
#include <QUuid>

#include "platform/environment.h"
#include "platform/instance_lock.h"
#include "platform/win32/qt/qt_text.h"
#include "platform/win32/registry.h"

namespace platform {
namespace {

const QUuid kNamespace(QStringLiteral("{5b0d7c52-3f8e-4a61-9d2c-7e4f1a0b6c93}"));

} // namespace

QString device_id_folder()
{
    return QDir(local_app_data_folder().value_or(home_folder())).filePath(QStringLiteral("VADovada"));
}

QString device_id()
{
    static const QString id = [] {
        QString seed;
        if (const auto guid = win32::machine_guid())
            seed = win32::qt(guid.value()).toLower();
        else
            seed = computer_name().value_or(QString()) + u'\\' + current_user_name();
        return QUuid::createUuidV5(kNamespace, seed).toString(QUuid::WithoutBraces);
    }();
    return id;
}

} // namespace platform
