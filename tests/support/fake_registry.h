#pragma once
// The registry stand-in with chosen keys that cannot be opened and writes
// that fail, as a locked key or a refused access would.
#include <QSet>

#include "base/online/installer/polyboard_registry.h"

class FakeRegistry : public PolyboardRegistry
{
public:
    QSet<QString> unopenable; // keys, compared in lower case
    bool writes_fail = false;

    Result<bool> open_for_read(const QString &key) const override
    {
        if (unopenable.contains(key.toLower()))
            return Result<bool>::failure(QStringLiteral("Acceso denegado."));
        return default_polyboard_registry().open_for_read(key);
    }
    std::optional<platform::RegValue> read_value(const QString &key, const QString &name) const override
    {
        return default_polyboard_registry().read_value(key, name);
    }
    VoidResult set_expand_string(const QString &key, const QString &name, const QString &data) override
    {
        if (writes_fail)
            return VoidResult::failure(QStringLiteral("Acceso denegado."));
        return default_polyboard_registry().set_expand_string(key, name, data);
    }
};
