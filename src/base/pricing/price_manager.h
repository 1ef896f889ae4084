#pragma once
// The user's supplies catalogue, "prices_db.json" in the per-user folder: one
// flat JSON object holding each supply's unit price (key: the item name) and
// its reserved entries (`_type_`, `_format_l_`, `_format_a_`, `_format_sub_`,
// `_format_largo_` + item; `_global_` + parameter).
//
// One store per run, owned by the quotation engine; GUI thread only, no lock.
// The file is read once, by the constructor; from then on the map in memory
// is the authority and every save rewrites the whole file atomically.
//
// The map keeps the file's order (new keys at the end). Lookups go through an
// index kept in step by every setter, so they never walk the map: change the
// store only through set / erase / replace_prices / save_prices.
#include "base/core/json.h"
#include "base/core/result.h"

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

inline constexpr char PRICES_FILE[] = "prices_db.json";

// The highest unit price a form or a cost line takes (prices in pesos or
// guaraníes pass 100,000).
inline constexpr double MAX_UNIT_PRICE = 1000000000.0;

// Prefixes of the keys that are never items.
inline constexpr std::string_view PREFIX_TYPE = "_type_";
inline constexpr std::string_view PREFIX_FORMAT = "_format_";
inline constexpr std::string_view PREFIX_GLOBAL = "_global_";
inline constexpr std::string_view PREFIX_FORMAT_L = "_format_l_";
inline constexpr std::string_view PREFIX_FORMAT_A = "_format_a_";
inline constexpr std::string_view PREFIX_FORMAT_SUB = "_format_sub_";
inline constexpr std::string_view PREFIX_FORMAT_LARGO = "_format_largo_";

// The four SupplyCategory texts, in the order every selector lists them.
inline constexpr const char *CATEGORY_TABLERO = "Tablero";
inline constexpr const char *CATEGORY_ENCHAPE = "Enchape";
inline constexpr const char *CATEGORY_ACCESORIO = "Accesorio";
inline constexpr const char *CATEGORY_SERVICIO = "Servicio/Otro"; // also an item without `_type_`
QStringList supply_categories();

// True for a key beginning with `_type_`, `_format_` or `_global_`.
bool is_reserved_key(std::string_view key);
bool is_reserved_key(const QString &key);

// A stored price or dimension read as a number: a number as itself, a text
// with every "," read as "." (blanks around allowed); nothing for a missing
// or null value, a blank text, any other kind, a text that is no plain
// decimal ("1.234,50", "S/ 12", "nan", "1_000") and a non-finite value.
std::optional<double> stored_number(const Json &value);

class PriceManager
{
public:
    using Writer = std::function<VoidResult(const QString &path, const QByteArray &data)>;

    // Creates the per-user folder when missing and reads `db_path` (a file
    // name) from it.
    explicit PriceManager(const QString &db_path = QString::fromLatin1(PRICES_FILE));
    PriceManager(const PriceManager &) = delete;
    PriceManager &operator=(const PriceManager &) = delete;

    // Full path of the file.
    const QString &db_path() const { return m_db_path; }

    // The whole store in order. Read only: the setters keep the index.
    const Json &prices() const { return m_prices; }
    size_t size() const { return m_prices.size(); }

    // The value under `key`, or null when absent. Constant time.
    const Json *find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Replaces the value in place, or appends a new key at the end.
    void set(const std::string &key, Json value);
    // Removes a key (the later keys keep their order). False when absent.
    bool erase(std::string_view key);
    // Replaces the whole map, keeping `map`'s order. Fails, changing nothing,
    // when `map` is not an object.
    VoidResult replace_prices(Json map);

    // Reads the file: an empty map when it is missing (silently) or rejected
    // (logged; the rejected file is copied to "prices_db.json.rechazado").
    Json load_prices() const;

    // Merges `entries` (given keys replace, new keys go last), then writes the
    // whole map, indent 4, non-ASCII as is. An empty map just writes. A failed
    // write is logged and returned; the map keeps the merged entries. An
    // argument that is not an object fails before anything changes.
    VoidResult save_prices(const Json &entries = Json::object());

    // stored_number of `key`'s value, or `default_value`.
    double get_price(std::string_view key, double default_value = 0.0) const;
    std::optional<double> number_at(std::string_view key) const;

    // The value under "_global_" + key, unconverted, or `default_value`.
    Json get_global_param(std::string_view key, const Json &default_value = nullptr) const;
    // Stores it and saves at once.
    VoidResult set_global_param(std::string_view key, Json value);

    // Grows with every change of the map (set, erase, replace, a save's merge),
    // so a listing built from the store can tell that it is stale.
    quint64 revision() const { return m_revision; }

    // Test seam: replaces the atomic file writer (an empty function restores it).
    void set_writer(Writer writer) { m_writer = std::move(writer); }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void rebuild_index();

    QString m_db_path;
    Json m_prices = Json::object();
    std::unordered_map<std::string, size_t, Hash, std::equal_to<>> m_index; // key -> position
    Writer m_writer;
    quint64 m_revision = 0;
};
