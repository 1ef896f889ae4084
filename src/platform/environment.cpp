/*
 * Thin wrappers over Qt's environment and home-folder calls; env() gives an empty string for unset
 * and empty variables alike, and env_if_set() tells the two apart.
 */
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

std::optional<QString> computer_name()
{
    return env_if_set("COMPUTERNAME");
}

} // namespace platform
