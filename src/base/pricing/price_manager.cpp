/*
 * Keeps the price map in memory beside a hash index from key to position, and moves the map
 * between memory and disk. The constructor fixes the path, loads the file and builds the index;
 * afterwards lookups go through find, and set and erase update map and index together. Loading
 * reports trouble only in the log and continues with an empty map, while saving returns its
 * failure to the caller. The map must stay a JSON object, because the accessors take its member
 * list by reference.
 */
#include "base/pricing/price_manager.h"

#include "base/core/atomic_file.h"
#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"
#include "base/core/utf8.h"
#include "base/settings/logger.h"
#include "base/settings/python_json.h"
#include "base/settings/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

const char kCorrupt[] = "Base de datos de precios corrupta (se asumirá en cero): ";
const char kUnexpected[] = "Error inesperado leyendo prices_db.json: ";

// substr stops at the end of the text, so a key shorter than the prefix simply compares unequal.
bool starts_with(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

std::string global_key(std::string_view key)
{
    std::string k(PREFIX_GLOBAL);
    k += key;
    return k;
}

// Keeps the only copy of a file the load refused, so the next save cannot destroy it.
void keep_rejected_copy(const QString &path, const QByteArray &bytes)
{
    const auto kept = write_file_atomic(path + QLatin1String(REJECTED_SUFFIX), bytes);
    // A failed copy is only logged; loading still goes on with an empty map.
    if (!kept)
        vdlog::warning(QStringLiteral("No se pudo guardar la copia del archivo rechazado: ") + kept.error());
}

} // namespace

QStringList supply_categories()
{
    return {QString::fromLatin1(CATEGORY_TABLERO), QString::fromLatin1(CATEGORY_ENCHAPE),
            QString::fromLatin1(CATEGORY_ACCESORIO), QString::fromLatin1(CATEGORY_SERVICIO)};
}

bool is_reserved_key(std::string_view key)
{
    return starts_with(key, PREFIX_TYPE) || starts_with(key, PREFIX_FORMAT) || starts_with(key, PREFIX_GLOBAL);
}

bool is_reserved_key(const QString &key)
{
    // The prefixes are spelled out again here, so a change to PREFIX_TYPE, PREFIX_FORMAT or
    // PREFIX_GLOBAL must be repeated in this overload.
    return key.startsWith(QLatin1String("_type_")) || key.startsWith(QLatin1String("_format_"))
        || key.startsWith(QLatin1String("_global_"));
}

std::optional<double> stored_number(const Json &value)
{
    std::optional<double> number;
    if (value.is_number()) {
        // Python's text of a number reads back as the same double.
        number = value.get<double>();
    } else if (value.is_string()) {
        std::string text = value.get<std::string>();
        // Commas are decimal marks, never thousands separators: "12,5" reads as 12.5 and "1,234"
        // as 1.234.
        for (char &c : text)
            if (c == ',')
                c = '.';
        number = numbers::parse_float(std::string_view(text));
    } else {
        number = big_integer_as_double(value); // read as Python's float() of it
    }
    // Checked after the branches so that one test covers numbers, texts and big integers alike.
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

PriceManager::PriceManager(const QString &db_path)
{
    // The settings store's folder rule; the controller has made the folder
    // before the engines, so a failure here is its, not the store's.
    const QString folder = QFileInfo(get_config_path()).absolutePath();
    QDir().mkpath(folder);
    // The order matters: load_prices reads m_db_path, and the index needs the loaded map.
    m_db_path = QDir(folder).filePath(db_path);
    m_prices = load_prices();
    rebuild_index();
}

const Json *PriceManager::find(std::string_view key) const
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    // The pointer leads into the map's vector, where an append or an erase can move the elements.
    // Use it before the next change of the store.
    return &(m_prices.get_ref<const Json::object_t &>().begin() + qsizetype(it->second))->second;
}

void PriceManager::set(const std::string &key, Json value)
{
    // Counted even when the new value equals the old one.
    ++m_revision;
    auto &members = m_prices.get_ref<Json::object_t &>();
    if (const auto it = m_index.find(key); it != m_index.end()) {
        (members.begin() + qsizetype(it->second))->second = std::move(value);
        return;
    }
    // The vector's own append: the ordered map's emplace would search linearly.
    members.emplace_back(key, std::move(value));
    // Added after the append, so the last position is the new member's own.
    m_index.emplace(key, members.size() - 1);
}

bool PriceManager::erase(std::string_view key)
{
    const auto it = m_index.find(key);
    if (it == m_index.end())
        return false;
    ++m_revision;
    // Copied out because erasing the index entry below invalidates the iterator.
    const size_t position = it->second;
    auto &members = m_prices.get_ref<Json::object_t &>();
    members.erase(members.begin() + qsizetype(position));
    m_index.erase(it);
    // Later members have moved down by one. Removing position 2 of five turns 3 into 2 and 4 into
    // 3. This visits the whole index, so an erase costs time in proportion to the store's size.
    for (auto &[k, p] : m_index)
        if (p > position)
            --p;
    return true;
}

VoidResult PriceManager::replace_prices(Json map)
{
    if (!map.is_object())
        return VoidResult::failure(QStringLiteral("los precios no son un objeto JSON"));
    m_prices = std::move(map);
    ++m_revision;
    // The old positions mean nothing in the new map; without this step find could return another
    // key's value or reach past the end.
    rebuild_index();
    return success();
}

void PriceManager::rebuild_index()
{
    m_index.clear();
    const auto &members = m_prices.get_ref<const Json::object_t &>();
    m_index.reserve(members.size());
    size_t position = 0;
    for (const auto &member : members)
        m_index.emplace(member.first, position++);
}

Json PriceManager::load_prices() const
{
    const QString &path = m_db_path;
    if (!QFileInfo::exists(path))
        return Json::object();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        vdlog::error(QLatin1String(kUnexpected) + file.errorString());
        return Json::object();
    }
    const QByteArray bytes = file.readAll();
    // readAll can return part of the file when reading fails, so the error is checked before the
    // bytes are judged. No rejected copy is made here, as the bytes may be incomplete.
    if (file.error() != QFileDevice::NoError) {
        vdlog::error(QLatin1String(kUnexpected) + file.errorString());
        return Json::object();
    }
    const std::string_view text(bytes.constData(), size_t(bytes.size()));
    // Tested before parsing, so bad encoding gets its own message in the log.
    if (!core::is_valid_utf8(text)) {
        vdlog::error(QLatin1String(kUnexpected) + QStringLiteral("el archivo no es texto UTF-8 válido"));
        keep_rejected_copy(path, bytes);
        return Json::object();
    }
    auto parsed = pyjson::parse(text);
    if (!parsed) {
        vdlog::error(QString::fromUtf8(kCorrupt) + parsed.error());
        keep_rejected_copy(path, bytes);
        return Json::object();
    }
    if (!parsed.value().is_object()) {
        vdlog::error(QString::fromUtf8(kCorrupt) + QStringLiteral("el contenido no es un objeto JSON"));
        keep_rejected_copy(path, bytes);
        return Json::object();
    }
    return std::move(parsed).value();
}

VoidResult PriceManager::save_prices(const Json &entries)
{
    if (!entries.is_object())
        return VoidResult::failure(QStringLiteral("los precios a guardar no son un objeto JSON"));
    // The merge comes first because the whole map is written, not just these entries. Each entry
    // raises the revision.
    for (const auto &[key, value] : entries.items())
        set(key, value);

    auto failed = [](const QString &why) {
        vdlog::error(QStringLiteral("Error guardando base de datos de precios: ") + why);
        return VoidResult::failure(why);
    };
    // The text is complete before the writer is called, so a map that cannot be turned into text
    // leaves the file untouched.
    const auto text = pyjson::dump_indented(m_prices, 4, false);
    if (!text)
        return failed(text.error());
    // fromRawData copies nothing: the bytes belong to text, which must outlive the write.
    const QByteArray bytes = QByteArray::fromRawData(text.value().data(), qsizetype(text.value().size()));
    const auto written = m_writer ? m_writer(m_db_path, bytes) : write_file_atomic(m_db_path, bytes);
    if (!written)
        return failed(written.error());
    return success();
}

std::optional<double> PriceManager::number_at(std::string_view key) const
{
    const Json *value = find(key);
    return value ? stored_number(*value) : std::nullopt;
}

double PriceManager::get_price(std::string_view key, double default_value) const
{
    // The default also covers an entry that exists but does not read as a number.
    return number_at(key).value_or(default_value);
}

Json PriceManager::get_global_param(std::string_view key, const Json &default_value) const
{
    const Json *value = find(global_key(key));
    // Only a missing key gives the default; a stored null is returned as null.
    return value ? *value : default_value;
}

VoidResult PriceManager::set_global_param(std::string_view key, Json value)
{
    Json entry = Json::object();
    entry[global_key(key)] = std::move(value);
    return save_prices(entry);
}
