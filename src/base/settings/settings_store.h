#pragma once
// The signed per-user settings store "zq_config.json".
// Every function is thread-safe: one process-wide lock serialises file access.
#include "base/core/json.h"

#include <QString>

#include <functional>

// Where the file is: $LOCALAPPDATA/VADovada/zq_config.json (home folder when
// LOCALAPPDATA is unset; the temporary folder when the folder cannot be made).
QString get_config_path();

// The whole store; an empty object when the file is missing, unreadable or
// fails its signature (a rejected file is copied to "zq_config.json.rechazado").
Json load_local_data();

// Rewrites the whole store with a fresh signature, atomically.
// Returns false (and logs) when the file cannot be written.
bool save_local_data(const Json &data);

// Loads, lets `change` edit the map and saves, under one hold of the lock, so
// two writers in different threads never undo each other. Returns the save result.
bool modify_local_data(const std::function<void(Json &)> &change);

// The keys the main window's project_config owns, in the order they are written back.
const std::vector<std::string> &project_config_keys();

// Saves project_config by its rule: a fresh load, only the owned keys that
// `project_config` holds set from it, then a save, inside one locked cycle.
bool save_project_config(const Json &project_config);
