#pragma once
// The user's saved quotation modules, "saved_modules.json" beside the settings
// file: one unsigned JSON array. The store does not look inside the records.
// Thread-safe: its own lock serialises file access.
#include "base/core/json.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QString>

#include <functional>

inline constexpr char MODULES_FILE[] = "saved_modules.json";

// The list as stored; an empty array when the file is missing, unreadable or
// holds no array (only an unreadable file is logged, and copied to
// "saved_modules.json.rechazado" so the next save cannot destroy it).
Json load_saved_modules();

// Rewrites the whole list atomically (indent 2, UTF-8 text unescaped). Never
// throws: a failure is logged ("Error guardando módulos: ") and gives false.
bool save_saved_modules(const Json &modules_list);

namespace saved_modules_testing {
// Replaces the atomic file writer; an empty function restores it.
using Writer = std::function<VoidResult(const QString &path, const QByteArray &data)>;
void set_writer(Writer writer);
} // namespace saved_modules_testing
