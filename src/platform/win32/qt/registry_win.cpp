// The registry interface (platform/registry.h) over the current user's real
// registry. The file the stand-in keeps its keys in is not used here.
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include "platform/environment.h"
#include "platform/win32/process.h"
#include "platform/win32/qt/qt_text.h"
#include "platform/win32/registry.h"

namespace platform {
namespace {

namespace w = win32;
const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");
constexpr unsigned long kRegTimeoutMs = 60000;
// The system's code for a missing key or value, which result() can forgive; import_reg_file() also
// takes its message from it when reg.exe is not found.
constexpr unsigned long kNotFound = 2;

// "Software\X" below the root, from a normalised key ("HKEY_CURRENT_USER\Software\X").
std::wstring below_root(const QString &normalized)
{
    // The root's name has 17 characters, so mid(18) also drops the backslash after it. Callers
    // deal with the root itself before they come here.
    return w::wide(normalized.mid(kRoot.size() + 1));
}

// Carries over only the field that v.type selects; the others keep the core's defaults.
w::RegistryValue to_core(const RegValue &v)
{
    w::RegistryValue out;
    switch (v.type) {
    case RegType::String: out = w::string_value(w::wide(v.text)); break;
    case RegType::ExpandString: out = w::string_value(w::wide(v.text), w::ValueKind::ExpandString); break;
    case RegType::DWord: out = w::number_value(v.number); break;
    case RegType::QWord: out = w::number_value(v.number, w::ValueKind::QWord); break;
    case RegType::Binary:
        out.kind = w::ValueKind::Binary;
        out.bytes.assign(v.bytes.cbegin(), v.bytes.cend());
        break;
    case RegType::MultiString:
        out.kind = w::ValueKind::MultiString;
        for (const QString &s : v.strings)
            out.strings.push_back(w::wide(s));
        break;
    }
    return out;
}

// Unlike to_core(), this copies each field whatever the kind, so a caller has to look at type
// before using one, as text() does.
RegValue from_core(const w::RegistryValue &v)
{
    RegValue out;
    switch (v.kind) {
    case w::ValueKind::String: out.type = RegType::String; break;
    case w::ValueKind::ExpandString: out.type = RegType::ExpandString; break;
    case w::ValueKind::DWord: out.type = RegType::DWord; break;
    case w::ValueKind::QWord: out.type = RegType::QWord; break;
    case w::ValueKind::Binary: out.type = RegType::Binary; break;
    case w::ValueKind::MultiString: out.type = RegType::MultiString; break;
    }
    out.text = w::qt(v.text);
    out.number = v.number;
    // This QByteArray constructor copies the bytes, so the result does not depend on v staying
    // alive.
    out.bytes = QByteArray(reinterpret_cast<const char *>(v.bytes.data()), qsizetype(v.bytes.size()));
    for (const std::wstring &s : v.strings)
        out.strings.append(w::qt(s));
    return out;
}

// Returns false in every case, so a caller can report and leave in one statement; a null error
// just drops the text.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// With missing_is_fine, code 2 counts as success: the two delete calls pass it, so deleting
// something already gone succeeds. On success error is left as it was.
bool result(const w::WinStatus &status, const QString &key, QString *error, bool missing_is_fine = false)
{
    if (status.ok() || (missing_is_fine && status.error().code == kNotFound))
        return true;
    return fail(error, w::error_text(key, status.error()));
}

// reg.exe writes wherever a file says; this interface promises the current user's keys only.
bool only_current_user_keys(const QString &text, QString *error)
{
    int line_no = 0;
    for (const QString &raw : text.split(u'\n')) {
        ++line_no;
        // Trimming also removes the carriage return that splitting at the line feed leaves behind.
        const QString line = raw.trimmed();
        if (!line.startsWith(u'[') || !line.endsWith(u']'))
            continue;
        // A section that deletes a key is checked like one that writes it:
        // [-HKEY_CURRENT_USER\Software\X] loses two characters in front and one at the end, a
        // plain section one at each end.
        const QString key = Registry::normalize_key(line.mid(line.startsWith(QStringLiteral("[-")) ? 2 : 1).chopped(1));
        // The bare root is refused as well, so a section must name a key below it. The first
        // refused line ends the check, and its number, counted from 1, goes into the message.
        if (key.isEmpty() || key == kRoot)
            return fail(error, QStringLiteral("Línea %1: solo se admiten claves de HKEY_CURRENT_USER").arg(line_no));
    }
    return true;
}

QString decode_reg(const QByteArray &bytes)
{
    // After the two-byte mark the rest is read as 16-bit units: 10 bytes give (10 - 2) / 2 = 4.
    // Without that mark the bytes are taken as UTF-8, less their own three-byte mark if there is
    // one.
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
}

} // namespace

Registry::Registry(QString file) : m_file(std::move(file)) {}

QString Registry::default_path()
{
    return kRoot;
}

// False can mean a missing key, a key that is not accepted or a failed query; only the failed
// query writes to error.
bool Registry::key_exists(const QString &key, QString *error) const
{
    const QString k = normalize_key(key);
    if (k.isEmpty())
        return false;
    if (k == kRoot)
        return true;
    const auto exists = w::key_exists(below_root(k));
    if (!exists.ok()) {
        if (error)
            *error = QString::fromStdWString(exists.error().message);
        return false;
    }
    return exists.value();
}

std::optional<RegValue> Registry::value(const QString &key, const QString &name) const
{
    const QString k = normalize_key(key);
    if (k.isEmpty())
        return std::nullopt;
    // An empty subkey stands for the root, so values directly under HKEY_CURRENT_USER can be read,
    // although set_value() and delete_value() refuse them. A failed read gives nullopt, whatever
    // the reason.
    const auto v = w::read_value(k == kRoot ? std::wstring() : below_root(k), w::wide(name));
    if (!v)
        return std::nullopt;
    return from_core(v.value());
}

std::optional<QString> Registry::text(const QString &key, const QString &name) const
{
    const auto v = value(key, name);
    if (!v || (v->type != RegType::String && v->type != RegType::ExpandString))
        return std::nullopt;
    return v->text;
}

bool Registry::set_value(const QString &key, const QString &name, const RegValue &v, QString *error)
{
    const QString k = normalize_key(key);
    if (k.isEmpty() || k == kRoot)
        return fail(error, key + QStringLiteral(": clave no admitida"));
    return result(w::write_value(below_root(k), w::wide(name), to_core(v)), k, error);
}

bool Registry::create_key(const QString &key, QString *error)
{
    const QString k = normalize_key(key);
    if (k.isEmpty())
        return fail(error, key + QStringLiteral(": clave no admitida"));
    // The root needs no creating, so asking for it succeeds.
    if (k == kRoot)
        return true;
    return result(w::create_key(below_root(k)), k, error);
}

bool Registry::delete_value(const QString &key, const QString &name, QString *error)
{
    const QString k = normalize_key(key);
    if (k.isEmpty() || k == kRoot)
        return fail(error, key + QStringLiteral(": clave no admitida"));
    return result(w::delete_value(below_root(k), w::wide(name)), k, error, true);
}

bool Registry::delete_key(const QString &key, QString *error)
{
    const QString k = normalize_key(key);
    // Refusing the root here keeps one call from being aimed at the user's whole registry.
    if (k.isEmpty() || k == kRoot)
        return fail(error, key + QStringLiteral(": clave no admitida"));
    return result(w::delete_key(below_root(k)), k, error, true);
}

bool Registry::import_reg_file(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, path + QStringLiteral(": ") + f.errorString());
    // The whole text is checked before reg.exe starts, so one refused section means that nothing
    // of the file is imported.
    if (!only_current_user_keys(decode_reg(f.readAll()), error))
        return false;
    f.close();
    const std::wstring reg_exe = w::system_program(L"reg.exe");
    if (reg_exe.empty())
        return fail(error, QStringLiteral("reg.exe: ") + w::qt(w::system_message(kNotFound)));
    const w::ProcessRun run = w::reg_import(reg_exe, w::wide(QDir::toNativeSeparators(path)), kRegTimeoutMs);
    // A run that did not start or ran out of time is told by the runner's error. One that finished
    // with a non-zero code is told by what reg.exe wrote to its error output.
    if (!run.finished())
        return fail(error, w::error_text(QStringLiteral("reg.exe"), run.error));
    if (run.exit_code != 0)
        return fail(error, QStringLiteral("reg.exe: ") + w::qt(w::from_console_bytes(run.err)).trimmed());
    return true;
}

bool Registry::import_reg_text(const QString &text, QString *error)
{
    // reg.exe reads files only: the text goes through one in the temporary folder, as the installer writes them.
    const QString path = QDir(temp_folder())
                             .filePath(QStringLiteral("vadovada-") + QUuid::createUuid().toString(QUuid::Id128)
                                       + QStringLiteral(".reg"));
    QFile f(path);
    // The mark makes decode_reg() read the file back as UTF-16. Each unit of the text adds two
    // bytes, so "abc" gives 2 + 6 = 8.
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // Flushing here brings out a write error that buffering would otherwise hide until close().
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush()) {
        // The reason is saved first because close() resets the error string.
        const QString why = f.errorString();
        f.close();
        QFile::remove(path);
        return fail(error, path + QStringLiteral(": ") + why);
    }
    f.close();
    const bool ok = import_reg_file(path, error);
    // The file goes whether or not the import succeeded.
    QFile::remove(path);
    return ok;
}

} // namespace platform
