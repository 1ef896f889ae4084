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

QString home_folder()
{
    return QDir::homePath();
}

QString temp_folder()
{
    return QDir::tempPath();
}

} // namespace platform
