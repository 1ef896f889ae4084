#pragma once
// The signed per-user settings store "zq_config.json".
// Every function is thread-safe: one process-wide lock serialises file access,
// and a lock file beside the store serialises the saves and cycles of all
// processes (a load alone needs no lock: a save replaces the file whole).
#include "base/core/json.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <vector>

inline constexpr char CONFIG_FILE[] = "zq_config.json";
// Suffix of the copy a load keeps of a file it rejected ("zq_config.json.rechazado").
inline constexpr char REJECTED_SUFFIX[] = ".rechazado";
// Suffix of the lock file beside the store that serialises the saves and the
// load-change-save cycles of every process ("zq_config.json.lock").
inline constexpr char LOCK_SUFFIX[] = ".lock";
// Suffix of the file a writer holds while it waits for the lock, so a holder
// asking again waits behind it ("zq_config.json.turno").
inline constexpr char TURN_SUFFIX[] = ".turno";

// Where the file is: $LOCALAPPDATA/VADovada/zq_config.json (home folder when
// LOCALAPPDATA is unset; the temporary folder when the folder cannot be made).
QString get_config_path();

// The whole store; an empty object when the file is missing, unreadable or
// fails its signature (a rejected file is copied to "zq_config.json.rechazado").
Json load_local_data();

// Rewrites the whole store with a fresh signature, atomically.
// Returns false (and logs) when the file cannot be written.
// No change is dropped when another process holds the store: a writer waits
// for as long as the lock changes hands (each holder keeps it for one cycle).
// Only when one holder keeps it past 10 s (a hung process) is the change kept
// in memory instead (logged, the call returns false): this process's loads
// show it and its next save writes it.
bool save_local_data(const Json &data);

// Loads, lets `change` edit the map and saves, under one hold of the lock, so
// two writers in different threads or processes never undo each other. Returns
// the save result (false, logged, when the change had to be kept for the next
// save; see above).
// `change` must not block on another thread that uses the store. When it
// throws, nothing is saved and the exception reaches the caller.
bool modify_local_data(const std::function<void(Json &)> &change);

// Like modify_local_data, but saves only when `change` returns true.
// Returns false only when a save was attempted and failed.
bool modify_local_data_if(const std::function<bool(Json &)> &change);

// The keys the main window's project_config owns, in the order they are written back.
const std::vector<std::string> &project_config_keys();

// Saves project_config by its rule: a fresh load, only the owned keys that
// `project_config` holds set from it, then a save, inside one locked cycle.
bool save_project_config(const Json &project_config);

// The salt mixed into the signature: the build's fixed text followed by
// COMPUTERNAME (or the build's fallback when that variable is unset).
// Built once, at first use.
QByteArray signature_salt();

// The 64 lowercase hex digits of SHA-256 over the canonical text of `data`
// (without any "_signature" member) followed by the salt. Fails when `data`
// holds something JSON cannot carry.
Result<std::string> compute_signature(const Json &data);

namespace settings_testing {
// Builds the salt again from the current environment (a test of a file
// "copied from another computer" needs two salts in one run).
void rebuild_signature_salt();

// How long one holder may keep the lock before a change is kept for later;
// 0 restores the 10 s.
void set_stuck_lock_ms(int ms);

// Replaces the atomic file writer of the store; an empty function restores it.
using Writer = std::function<VoidResult(const QString &path, const QByteArray &data)>;
void set_writer(Writer writer);
} // namespace settings_testing
