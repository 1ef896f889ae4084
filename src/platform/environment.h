#pragma once
// Process environment and the user's standard folders.
#include <QString>

namespace platform {

// The value of an environment variable; empty when unset.
QString env(const char *name);
bool env_is_set(const char *name);
QString home_folder();
QString temp_folder();

} // namespace platform
