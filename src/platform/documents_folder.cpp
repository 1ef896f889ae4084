/*
 * Asks the registry lookup first, which has nothing here, so the answer is the home folder
 * followed by "/Documents".
 */
#include "platform/documents_folder.h"

#include "platform/environment.h"

namespace platform {

std::optional<QString> registry_documents_folder()
{
    return std::nullopt;
}

QString documents_folder()
{
    if (const auto recorded = registry_documents_folder(); recorded && !recorded->isEmpty())
        return *recorded;
    return home_folder() + QStringLiteral("/Documents");
}

} // namespace platform
