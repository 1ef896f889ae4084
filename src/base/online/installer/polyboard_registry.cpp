/*
 * Connects the PolyboardRegistry interface to platform::Registry and uses it to find installed
 * versions. The version check sees only the interface, so it works with any implementation passed
 * in.
 */
#include "base/online/installer/polyboard_registry.h"

namespace {

class StandInRegistry : public PolyboardRegistry
{
public:
    Result<bool> open_for_read(const QString &key) const override
    {
        // A missing key is no error; one the store (or the system) refuses to open is.
        QString refused;
        // A false result alone could mean absent or refused; the text in `refused` tells them
        // apart.
        const bool exists = platform::Registry().key_exists(key, &refused);
        if (!refused.isEmpty())
            return Result<bool>::failure(refused);
        return exists;
    }

    std::optional<platform::RegValue> read_value(const QString &key, const QString &name) const override
    {
        return platform::Registry().value(key, name);
    }

    VoidResult set_expand_string(const QString &key, const QString &name, const QString &data) override
    {
        platform::RegValue value;
        // The expandable type lets readers of the value expand %NAME% references in it.
        value.type = platform::RegType::ExpandString;
        value.text = data;
        QString error;
        if (!platform::Registry().set_value(key, name, value, &error))
            return VoidResult::failure(error);
        return success();
    }
};

} // namespace

PolyboardRegistry &default_polyboard_registry()
{
    // Built on the first call, once even with concurrent callers, and kept until the program ends;
    // callers do not own it.
    static StandInRegistry registry;
    return registry;
}

QString polyboard_key(const QString &version)
{
    return QStringLiteral("Software\\Boole & Partners\\PolyBoard ") + version;
}

Result<QStringList> PolyboardRegistryService::get_installed_versions(const PolyboardRegistry &registry)
{
    QStringList versions;
    for (const QString &version : {QStringLiteral("7"), QStringLiteral("8")}) {
        const Result<bool> opened = registry.open_for_read(polyboard_key(version));
        // One refused key discards the versions already found: with 7 present and 8 refused the
        // result is a failure, not a list with 7. When neither key exists, the list is empty and
        // the call succeeds.
        if (!opened.ok())
            return Result<QStringList>::failure(opened.error());
        if (opened.value())
            versions.append(version);
    }
    return versions;
}
