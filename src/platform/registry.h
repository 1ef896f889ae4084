#pragma once
// The Windows registry stand-in: the current user's keys kept in a JSON file
// in the per-user folder ($LOCALAPPDATA/VADovada/registry.json, the home
// folder when LOCALAPPDATA is unset). Key paths are compared without regard to
// case, as the registry does; "HKCU\..." and a path without a root mean
// HKEY_CURRENT_USER. Every change is one locked load-change-save cycle, written
// atomically. Also imports ".reg" files (the reg.exe stand-in).
// A file that does not read as a store (not JSON, nested past the shared
// limit, no "keys" object) is refused, never replaced: a copy is kept as
// "registry.json.rechazado", every change fails with the reason, and
// key_exists reports it.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

enum class RegType { String, ExpandString, DWord, QWord, Binary, MultiString };

struct RegValue
{
    RegType type = RegType::String;
    QString text; // String, ExpandString
    quint64 number = 0; // DWord, QWord
    QByteArray bytes; // Binary
    QStringList strings; // MultiString
};

class Registry
{
public:
    explicit Registry(QString file = default_path());
    static QString default_path();
    const QString &file() const { return m_file; }

    // False with `error` set when the store was refused (on Windows: when
    // the key exists and the system refuses to open it).
    bool key_exists(const QString &key, QString *error = nullptr) const;
    std::optional<RegValue> value(const QString &key, const QString &name) const;
    // The text of a String or ExpandString value (variables not expanded).
    std::optional<QString> text(const QString &key, const QString &name) const;

    bool set_value(const QString &key, const QString &name, const RegValue &value, QString *error = nullptr);
    bool create_key(const QString &key, QString *error = nullptr);
    bool delete_value(const QString &key, const QString &name, QString *error = nullptr);
    bool delete_key(const QString &key, QString *error = nullptr); // with its sub-keys

    // Imports a ".reg" file ("Windows Registry Editor Version 5.00" or
    // "REGEDIT4"; UTF-16LE with its byte-order mark, else UTF-8). Only
    // HKEY_CURRENT_USER keys are accepted. All or nothing: on an error nothing changes.
    bool import_reg_file(const QString &path, QString *error = nullptr);
    bool import_reg_text(const QString &text, QString *error = nullptr);

    // "HKEY_CURRENT_USER\Software\X" for "HKCU\Software\X", "Software\X\" and the like; empty when another root.
    static QString normalize_key(const QString &key);

private:
    QString m_file;
};

} // namespace platform
