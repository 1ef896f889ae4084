#pragma once
// The user's Documents folder.
#include <QString>

#include <optional>

namespace platform {

// The Documents folder the Windows shell records for the user (the "Personal"
// value of the user's shell folders, variables expanded). There is no such
// record on this platform: always nothing.
std::optional<QString> registry_documents_folder();

// The registry's answer when there is one, else "Documents" in the home folder.
// Nothing is created or checked.
QString documents_folder();

} // namespace platform
