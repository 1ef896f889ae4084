#pragma once
// What the installer needs of the current user's registry, behind an interface
// so tests can make a key fail to open or a write fail. The default works on
// the platform's registry stand-in; it opens each key only for the moment of
// one test, read or write.
#include <QString>
#include <QStringList>

#include <optional>

#include "base/core/result.h"
#include "platform/registry.h"

class PolyboardRegistry
{
public:
    virtual ~PolyboardRegistry() = default;

    // Opens `key` (below HKEY_CURRENT_USER) for reading and closes it again:
    // true when it opened, false when it does not exist, an error when it
    // exists but cannot be opened.
    virtual Result<bool> open_for_read(const QString &key) const = 0;
    // A value of `key`; none when the key or the value is missing or unreadable.
    virtual std::optional<platform::RegValue> read_value(const QString &key, const QString &name) const = 0;
    // Creates or opens `key` with set-value access and sets a REG_EXPAND_SZ value.
    virtual VoidResult set_expand_string(const QString &key, const QString &name, const QString &data) = 0;
};

// The registry stand-in of this user (registry.json in the per-user folder, as
// it is at each call).
PolyboardRegistry &default_polyboard_registry();

// "Software\Boole & Partners\PolyBoard " + version.
QString polyboard_key(const QString &version);

// The text Windows gives for a key that does not exist.
inline constexpr char KEY_NOT_FOUND_TEXT[] = "El sistema no puede encontrar el archivo especificado.";

class PolyboardRegistryService
{
public:
    // The installed versions among "7" and "8", in that order (presence of their
    // keys). A key that exists but cannot be opened is an error.
    static Result<QStringList> get_installed_versions(const PolyboardRegistry &registry = default_polyboard_registry());
};
