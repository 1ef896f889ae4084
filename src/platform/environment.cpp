#include "platform/environment.h"

#include <QDir>

namespace platform {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

bool env_is_set(const char *name)
{
    return qEnvironmentVariableIsSet(name);
}

std::optional<QString> env_if_set(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString home_folder()
{
    return QDir::homePath();
}

QString temp_folder()
{
    return QDir::tempPath();
}

std::optional<QString> computer_name()
{
    return env_if_set("COMPUTERNAME");
}

std::optional<QString> local_app_data_folder()
{
    // An empty value would place the per-user folder relative to the working
    // directory: treat it like an unset one.
    const QString value = qEnvironmentVariable("LOCALAPPDATA");
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace platform
