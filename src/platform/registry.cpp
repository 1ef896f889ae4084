/*
 * Keeps registry-like keys and typed values in one JSON file, and reads .reg text into it. Key
 * paths go through normalize_key first; whatever needs the store then takes the shared mutex and
 * loads the whole file afresh, so nothing is cached between calls. Changes run through modify,
 * which hands the loaded store to a callback and saves it only when the callback succeeds. Keys
 * lie flat under "keys" by full path, so parents and sub-keys are related only by their text,
 * which ensure_key and erase_key handle. An import file passes through decode_reg, logical_lines
 * and parse_data, with all its lines applied in a single modify.
 */
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include "platform/json_nesting.h"

#include <functional>
#include <mutex>

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER");

// One mutex serves every Registry object in the process, whatever file each one names. It is not
// recursive, so code that runs under it, such as a change passed to modify, must not call a
// Registry method that locks.
std::mutex &registry_mutex()
{
    static std::mutex m;
    return m;
}

std::string s(const QString &q)
{
    return q.toStdString();
}
QString q(const std::string &t)
{
    return QString::fromStdString(t);
}

// These names are the on-disk tags that from_json compares against, so changing one here alone
// makes stored values of that type read as none.
const char *type_name(RegType t)
{
    switch (t) {
    case RegType::String: return "REG_SZ";
    case RegType::ExpandString: return "REG_EXPAND_SZ";
    case RegType::DWord: return "REG_DWORD";
    case RegType::QWord: return "REG_QWORD";
    case RegType::Binary: return "REG_BINARY";
    case RegType::MultiString: return "REG_MULTI_SZ";
    }
    return "REG_SZ";
}

Json to_json(const RegValue &v)
{
    Json j = Json::object();
    j["type"] = type_name(v.type);
    switch (v.type) {
    case RegType::String:
    case RegType::ExpandString: j["data"] = s(v.text); break;
    case RegType::DWord:
    case RegType::QWord: j["data"] = v.number; break;
    // JSON has no byte type, so the bytes 1 and 255 are stored as the text "01ff".
    case RegType::Binary: j["data"] = v.bytes.toHex().toStdString(); break;
    case RegType::MultiString: {
        Json list = Json::array();
        for (const QString &t : v.strings)
            list.push_back(s(t));
        j["data"] = list;
        break;
    }
    }
    return j;
}

std::optional<RegValue> from_json(const Json &j)
{
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string() || !j.contains("data"))
        return std::nullopt;
    const std::string type = j["type"];
    const Json &data = j["data"];
    RegValue v;
    if ((type == "REG_SZ" || type == "REG_EXPAND_SZ") && data.is_string()) {
        v.type = type == "REG_SZ" ? RegType::String : RegType::ExpandString;
        v.text = q(data.get<std::string>());
    } else if ((type == "REG_DWORD" || type == "REG_QWORD") && data.is_number_unsigned()) {
        v.type = type == "REG_DWORD" ? RegType::DWord : RegType::QWord;
        // The branch admits unsigned integers only, so a negative or fractional number in the file
        // ends as none instead of being converted.
        v.number = data.get<quint64>();
    } else if (type == "REG_BINARY" && data.is_string()) {
        v.type = RegType::Binary;
        v.bytes = QByteArray::fromHex(QByteArray::fromStdString(data.get<std::string>()));
    } else if (type == "REG_MULTI_SZ" && data.is_array()) {
        v.type = RegType::MultiString;
        for (const Json &t : data)
            if (t.is_string())
                v.strings.append(q(t.get<std::string>()));
    } else {
        return std::nullopt;
    }
    return v;
}

// The store: {"keys": {key path: {value name: {"type", "data"}}}}, or the
// reason it was refused. A missing file is an empty store.
struct Loaded
{
    Json store = Json::object();
    QString refused; // empty when the store was read
};

// Keeps the only copy of a refused file beside it ("registry.json.rechazado"),
// so a hand repair can start from it.
QString keep_refused_copy(const QString &file, const QByteArray &bytes)
{
    QSaveFile copy(file + QStringLiteral(".rechazado"));
    if (copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit())
        return QString();
    return QStringLiteral("; no se pudo guardar la copia: ") + copy.errorString();
}

// Both a missing file and a refused one come back with an empty store, so a caller about to save
// must look at `refused` first, as modify does; otherwise it would overwrite the refused file.
Loaded load(const QString &file)
{
    Loaded loaded;
    QFile f(file);
    if (!f.exists())
        return loaded;
    if (!f.open(QIODevice::ReadOnly)) {
        loaded.refused = file + QStringLiteral(": ") + f.errorString();
        return loaded;
    }
    const QByteArray bytes = f.readAll();
    // The shared reader refuses a file nested past its limit before anything
    // recursive could meet it.
    QString reason;
    std::optional<Json> parsed = parse_json_text(std::string_view(bytes.constData(), size_t(bytes.size())), &reason);
    if (parsed && (!parsed->is_object() || !parsed->contains("keys") || !(*parsed)["keys"].is_object()))
        reason = QStringLiteral("no es un registro (falta \"keys\")");
    if (parsed && reason.isEmpty()) {
        // The whole document is kept, so members beside "keys" survive the next save.
        loaded.store = std::move(*parsed);
        return loaded;
    }
    loaded.refused = file + QStringLiteral(": archivo rechazado, ") + reason + keep_refused_copy(file, bytes);
    return loaded;
}

bool save(const QString &file, const Json &store, QString *error)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile f(file);
    // `replace` puts U+FFFD in place of invalid UTF-8, where the default handler would throw out
    // of save.
    const std::string text = store.dump(4, ' ', false, Json::error_handler_t::replace);
    // QSaveFile writes to a temporary file and commit puts it in place of the old one, so a failed
    // open, short write or failed commit leaves the earlier store as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !f.commit()) {
        if (error)
            *error = file + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}

// Gives a reference into `store`, which must outlive it. A missing or non-object "keys" is
// replaced by an empty object, which makes a default-constructed store usable.
Json &keys_of(Json &store)
{
    if (!store.contains("keys") || !store["keys"].is_object())
        store["keys"] = Json::object();
    return store["keys"];
}

// The stored spelling of `key` (case-insensitive match), or none.
std::optional<std::string> find_key(const Json &keys, const QString &key)
{
    // JSON member lookup is case-sensitive, so the names are scanned in order and the first match
    // wins. Callers index with the returned spelling; using their own could add a second entry
    // that differs only in case.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (q(it.key()).compare(key, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

std::optional<std::string> find_name(const Json &values, const QString &name)
{
    for (auto it = values.begin(); it != values.end(); ++it)
        if (q(it.key()).compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

// Walks the path from the top and creates each level that is missing, then returns the values of
// the last. "HKEY_CURRENT_USER\Software\X" yields the entries "HKEY_CURRENT_USER\Software" and
// "HKEY_CURRENT_USER\Software\X"; the root gets none. `key` must be normalized and lie below the
// root, since for the root alone `last` would stay null.
Json &ensure_key(Json &keys, const QString &key)
{
    // Parents exist whenever a child does, as in the registry.
    const QStringList parts = key.split(u'\\');
    QString path;
    Json *last = nullptr;
    for (const QString &part : parts) {
        path = path.isEmpty() ? part : path + u'\\' + part;
        if (path == kRoot)
            continue;
        const auto found = find_key(keys, path);
        const std::string stored = found ? *found : s(path);
        if (!found)
            keys[stored] = Json::object();
        // ordered_json keeps members in a vector, so an insertion may move them all. Only the
        // pointer taken after the last insertion is returned, and callers must not keep the
        // reference across another ensure_key that adds a key.
        last = &keys[stored];
    }
    return *last;
}

void erase_key(Json &keys, const QString &key)
{
    // The added backslash keeps siblings out: erasing "...\X" takes "...\X\Y" but not "...\XY".
    const QString prefix = key + u'\\';
    for (auto it = keys.begin(); it != keys.end();) {
        const QString k = q(it.key());
        if (k.compare(key, Qt::CaseInsensitive) == 0 || k.startsWith(prefix, Qt::CaseInsensitive))
            it = keys.erase(it);
        else
            ++it;
    }
}

// The lock spans load, change and save; releasing it in between could lose another thread's
// change. When `change` returns false nothing is saved, so whatever it did to the store in memory
// is dropped. `error` may be null and is handed on as it is.
bool modify(const QString &file, QString *error, const std::function<bool(Json &, QString *)> &change)
{
    std::lock_guard lock(registry_mutex());
    Loaded loaded = load(file);
    // A refused store is never replaced: every earlier key is still in it.
    if (!loaded.refused.isEmpty()) {
        if (error)
            *error = loaded.refused;
        return false;
    }
    Json &store = loaded.store;
    keys_of(store);
    if (!change(store, error))
        return false;
    return save(file, store, error);
}

// ----- .reg text -----

QString decode_reg(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

// Reads a quoted text starting at `pos` (on the opening quote); moves `pos` past it.
std::optional<QString> quoted(const QString &line, qsizetype &pos)
{
    if (pos >= line.size() || line.at(pos) != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c == u'\\' && pos + 1 < line.size()) {
            out += line.at(++pos);
            continue;
        }
        if (c == u'"') {
            ++pos;
            return out;
        }
        out += c;
    }
    return std::nullopt;
}

std::optional<QByteArray> hex_bytes(const QString &text)
{
    QByteArray out;
    // Skipping empty parts lets "hex:" stand for no bytes and tolerates a trailing comma.
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    for (QString part : parts) {
        part = part.trimmed();
        bool ok = false;
        const uint b = part.toUInt(&ok, 16);
        if (!ok || b > 0xFF)
            return std::nullopt;
        out.append(char(b));
    }
    return out;
}

QString utf16_text(const QByteArray &bytes)
{
    // Registry texts normally end in a null unit and lists in two, so all trailing ones are cut;
    // nulls between the entries of a list stay for parse_data to split on.
    QString out = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    while (out.endsWith(QChar(u'\0')))
        out.chop(1);
    return out;
}

// Parses the data after "=": nullopt with `remove` set for "-".
std::optional<RegValue> parse_data(const QString &data, bool &remove)
{
    remove = false;
    if (data == QStringLiteral("-")) {
        remove = true;
        return std::nullopt;
    }
    RegValue v;
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        const auto text = quoted(data, pos);
        if (!text || pos != data.size())
            return std::nullopt;
        v.text = *text;
        return v;
    }
    const QString lower = data.toLower();
    if (lower.startsWith(QStringLiteral("dword:"))) {
        bool ok = false;
        v.type = RegType::DWord;
        // toUInt takes values up to ffffffff; a larger one clears `ok`. "dword:0000000a" gives 10.
        v.number = data.mid(6).toUInt(&ok, 16);
        return ok ? std::optional<RegValue>(v) : std::nullopt;
    }
    const qsizetype colon = data.indexOf(u':');
    if (colon < 0 || !lower.startsWith(QStringLiteral("hex")))
        return std::nullopt;
    const QString kind = lower.left(colon);
    const auto bytes = hex_bytes(data.mid(colon + 1));
    if (!bytes)
        return std::nullopt;
    if (kind == QStringLiteral("hex")) {
        v.type = RegType::Binary;
        v.bytes = *bytes;
    } else if (kind == QStringLiteral("hex(2)")) {
        v.type = RegType::ExpandString;
        v.text = utf16_text(*bytes);
    } else if (kind == QStringLiteral("hex(7)")) {
        v.type = RegType::MultiString;
        // The bytes 41,00,00,00,42,00,00,00,00,00 become A, null, B once the tail is cut, which
        // splits into "A" and "B". Empty entries are not kept.
        v.strings = utf16_text(*bytes).split(QChar(u'\0'), Qt::SkipEmptyParts);
    } else if (kind == QStringLiteral("hex(b)") && bytes->size() == 8) {
        v.type = RegType::QWord;
        // The bytes are least significant first, so they are folded in from the last: 01,02 and
        // six zeros give 0x0201, which is 513.
        for (int i = 7; i >= 0; --i)
            v.number = (v.number << 8) | quint8(bytes->at(i));
    } else if (kind == QStringLiteral("hex(1)")) {
        v.text = utf16_text(*bytes);
    } else {
        return std::nullopt;
    }
    return v;
}

// Logical lines: a line ending in "\" continues on the next.
QStringList logical_lines(const QString &text)
{
    QStringList out;
    QString pending;
    const QStringList raw = text.split(u'\n');
    for (QString line : raw) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Only a continuation loses its indentation, so `"a"=hex:01,\` followed by `  02` joins
        // into `"a"=hex:01,02`.
        if (!pending.isEmpty())
            line = line.trimmed();
        // A line opening with "[" is not continued, even when it ends in a backslash.
        if (line.endsWith(u'\\') && !line.trimmed().startsWith(u'[')) {
            pending += line.chopped(1);
            continue;
        }
        out.append(pending + line);
        pending.clear();
    }
    if (!pending.isEmpty())
        out.append(pending);
    return out;
}

} // namespace

Registry::Registry(QString file) : m_file(std::move(file)) {}

QString Registry::default_path()
{
    QString base = qEnvironmentVariable("LOCALAPPDATA");
    if (base.isEmpty())
        base = QDir::homePath();
    return QDir(base).filePath(QStringLiteral("VADovada/registry.json"));
}

bool Registry::key_exists(const QString &key, QString *error) const
{
    const QString k = normalize_key(key);
    if (k.isEmpty())
        return false;
    // The root counts as existing without the file being read, so this holds even for a refused
    // store.
    if (k == kRoot)
        return true;
    std::lock_guard lock(registry_mutex());
    Loaded loaded = load(m_file);
    if (!loaded.refused.isEmpty()) {
        if (error)
            *error = loaded.refused;
        return false;
    }
    return find_key(keys_of(loaded.store), k).has_value();
}

std::optional<RegValue> Registry::value(const QString &key, const QString &name) const
{
    const QString k = normalize_key(key);
    if (k.isEmpty())
        return std::nullopt;
    std::lock_guard lock(registry_mutex());
    // A refused file and a missing one both give an empty store here, so the answer is none in
    // either case; key_exists is the read that reports a refusal.
    Json store = load(m_file).store;
    const Json &keys = keys_of(store);
    const auto stored = find_key(keys, k);
    if (!stored)
        return std::nullopt;
    const Json &values = keys[*stored];
    const auto n = find_name(values, name);
    return n ? from_json(values[*n]) : std::nullopt;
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
    if (k.isEmpty() || k == kRoot) {
        if (error)
            *error = key + QStringLiteral(": clave no admitida");
        return false;
    }
    return modify(m_file, error, [&](Json &store, QString *) {
        Json &values = ensure_key(keys_of(store), k);
        // The stored spelling of the name is reused, so writing "path" over "Path" replaces that
        // entry, type and data together, and keeps the first spelling.
        const auto n = find_name(values, name);
        values[n ? *n : s(name)] = to_json(v);
        return true;
    });
}

bool Registry::create_key(const QString &key, QString *error)
{
    const QString k = normalize_key(key);
    if (k.isEmpty()) {
        if (error)
            *error = key + QStringLiteral(": clave no admitida");
        return false;
    }
    if (k == kRoot)
        return true;
    return modify(m_file, error, [&](Json &store, QString *) {
        ensure_key(keys_of(store), k);
        return true;
    });
}

bool Registry::delete_value(const QString &key, const QString &name, QString *error)
{
    const QString k = normalize_key(key);
    // A key or value that is not there counts as deleted; the store is saved all the same.
    return modify(m_file, error, [&](Json &store, QString *) {
        Json &keys = keys_of(store);
        if (const auto stored = find_key(keys, k))
            if (const auto n = find_name(keys[*stored], name))
                keys[*stored].erase(*n);
        return true;
    });
}

bool Registry::delete_key(const QString &key, QString *error)
{
    const QString k = normalize_key(key);
    if (k.isEmpty() || k == kRoot) {
        if (error)
            *error = key + QStringLiteral(": clave no admitida");
        return false;
    }
    return modify(m_file, error, [&](Json &store, QString *) {
        erase_key(keys_of(store), k);
        return true;
    });
}

bool Registry::import_reg_file(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return import_reg_text(decode_reg(f.readAll()), error);
}

// Works line by line with a little state: a header must come first, then `current` names the key
// that value lines go to. Each fail makes the callback return false, so modify drops the lines
// already applied.
bool Registry::import_reg_text(const QString &text, QString *error)
{
    return modify(m_file, error, [&](Json &store, QString *err) {
        auto fail = [&](int line_no, const QString &why) {
            if (err)
                *err = QStringLiteral("Línea %1: %2").arg(line_no).arg(why);
            return false;
        };
        Json &keys = keys_of(store);
        const QStringList lines = logical_lines(text);
        QString current;
        bool header = false;
        int line_no = 0;
        for (const QString &raw : lines) {
            ++line_no;
            const QString line = raw.trimmed();
            if (line.isEmpty() || line.startsWith(u';'))
                continue;
            if (!header) {
                if (line != QStringLiteral("Windows Registry Editor Version 5.00")
                    && line != QStringLiteral("REGEDIT4"))
                    return fail(line_no, QStringLiteral("no es un archivo de registro"));
                header = true;
                continue;
            }
            if (line.startsWith(u'[')) {
                if (!line.endsWith(u']'))
                    return fail(line_no, QStringLiteral("clave mal formada"));
                const bool remove = line.startsWith(QStringLiteral("[-"));
                // The brackets, and the minus if there is one, are cut off: "[-HKCU\X]" leaves
                // "HKCU\X". Empty brackets normalize to the root and are refused with it.
                const QString k = normalize_key(line.mid(remove ? 2 : 1).chopped(1));
                if (k.isEmpty() || k == kRoot)
                    return fail(line_no, QStringLiteral("solo se admiten claves de HKEY_CURRENT_USER"));
                if (remove) {
                    erase_key(keys, k);
                    // With no current key, a value line below a deleted section fails.
                    current.clear();
                } else {
                    ensure_key(keys, k);
                    current = k;
                }
                continue;
            }
            if (current.isEmpty())
                return fail(line_no, QStringLiteral("valor fuera de una clave"));
            QString name;
            qsizetype pos = 0;
            if (line.startsWith(u'@')) {
                // `name` stays empty, which is how the default value is stored.
                pos = 1;
            } else {
                const auto n = quoted(line, pos);
                if (!n)
                    return fail(line_no, QStringLiteral("nombre de valor mal formado"));
                name = *n;
            }
            while (pos < line.size() && line.at(pos).isSpace())
                ++pos;
            if (pos >= line.size() || line.at(pos) != u'=')
                return fail(line_no, QStringLiteral("falta '='"));
            bool remove = false;
            const auto v = parse_data(line.mid(pos + 1).trimmed(), remove);
            Json &values = ensure_key(keys, current);
            const auto stored = find_name(values, name);
            // Must come before the test of `v`, which is none for a deletion as well as for
            // malformed data.
            if (remove) {
                if (stored)
                    values.erase(*stored);
                continue;
            }
            if (!v)
                return fail(line_no, QStringLiteral("dato mal formado"));
            values[stored ? *stored : s(name)] = to_json(*v);
        }
        if (!header)
            return fail(1, QStringLiteral("no es un archivo de registro"));
        return true;
    });
}

} // namespace platform
