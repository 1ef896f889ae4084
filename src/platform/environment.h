#pragma once
// Process environment and the user's standard folders.
#include <QString>

#include <optional>

namespace platform {

// The value of an environment variable; empty when unset.
QString env(const char *name);
bool env_is_set(const char *name);
// The value when the variable is set (possibly empty), else nothing.
std::optional<QString> env_if_set(const char *name);
QString home_folder();
QString temp_folder();

// The Windows computer name (variable COMPUTERNAME) when it is set, even
// empty; nothing where the variable is unset (as on most Linux systems).
std::optional<QString> computer_name();

// The per-user local application-data folder (variable LOCALAPPDATA) when
// it is set and not empty, else nothing.
std::optional<QString> local_app_data_folder();

} // namespace platform
