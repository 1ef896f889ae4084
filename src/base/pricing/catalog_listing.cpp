/*
 * Turns the price store's items into sorted, labelled picker entries. The constructor collects the
 * unreserved keys, sorts them, asks item_category for each one's category, drops those outside the
 * filter and has catalog_entry_text write the label from the stored dimensions. A hash from key to
 * position then serves index_of. Texts and keys are copied, so a later store change leaves the
 * listing as it was; its revision tells which state it shows.
 */
#include "base/pricing/catalog_listing.h"

#include "base/core/numbers.h"

#include <algorithm>

namespace {

std::string prefixed(std::string_view prefix, std::string_view key)
{
    std::string k(prefix);
    k += key;
    return k;
}

} // namespace

QString stored_value_text(const Json *value)
{
    if (!value || value->is_null())
        return QString();
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string &>());
    // Must precede the is_number test, which is true for integers as well and would send 18
    // through the float formatting.
    if (value->is_number_integer())
        return QString::fromStdString(value->dump());
    if (value->is_number())
        return numbers::python_float_str(value->get<double>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    return QString::fromStdString(value->dump());
}

bool dimension_present(const Json *value)
{
    if (!value || value->is_null())
        return false;
    if (value->is_number())
        return value->get<double>() != 0.0;
    if (value->is_boolean())
        return value->get<bool>(); // False equals 0
    if (value->is_string())
        return !value->get_ref<const std::string &>().empty();
    // What remains is an array or object, which counts when it has members.
    return !value->empty();
}

std::optional<QString> item_category(const PriceManager &store, std::string_view key)
{
    const Json *tipo = store.find(prefixed(PREFIX_TYPE, key));
    // A missing type and an unusable one differ: the first falls into the service category, the
    // second gives nullopt and so fits no filter.
    if (!tipo)
        return QString::fromLatin1(CATEGORY_SERVICIO);
    if (!tipo->is_string())
        return std::nullopt;
    return QString::fromStdString(tipo->get_ref<const std::string &>());
}

QString catalog_entry_text(const PriceManager &store, const std::string &key, const std::optional<QString> &category)
{
    QString name = QString::fromStdString(key);
    if (!category)
        return name;
    const Json *first = store.find(prefixed(PREFIX_FORMAT_L, key));
    const bool has_first = dimension_present(first);
    // Accessories use the first dimension alone: a stored 450 gives "<key> (Largo: 450 mm)".
    if (*category == QLatin1String(CATEGORY_ACCESORIO))
        return has_first ? name + QStringLiteral(" (Largo: ") + stored_value_text(first) + QStringLiteral(" mm)")
                         : name;
    const bool board = *category == QLatin1String(CATEGORY_TABLERO);
    if (!board && *category != QLatin1String(CATEGORY_ENCHAPE))
        return name;
    const Json *second = store.find(prefixed(PREFIX_FORMAT_A, key));
    // Both dimensions are needed here; with one missing or zero the entry is the bare name, not
    // half a format.
    if (!has_first || !dimension_present(second))
        return name;
    // Boards carry the unit once, at the end ("2.44 x 2.14 m"); edge entries carry it after each
    // number ("22 mm x 0.45 mm").
    return name + QLatin1Char(' ') + stored_value_text(first)
        + (board ? QStringLiteral(" x ") : QStringLiteral(" mm x ")) + stored_value_text(second)
        + (board ? QStringLiteral(" m") : QStringLiteral(" mm"));
}

CatalogListing::CatalogListing(const PriceManager &store, const QString &filter_type)
    : m_store(&store), m_revision(store.revision()), m_filter(filter_type)
{
    // get_ref throws unless the prices are a JSON object. The pointers collected below refer to
    // the store's own key strings, so the store must not change while the constructor runs.
    const auto &members = store.prices().get_ref<const Json::object_t &>();
    std::vector<const std::string *> keys;
    keys.reserve(members.size());
    for (const auto &member : members)
        if (!is_reserved_key(std::string_view(member.first)))
            keys.push_back(&member.first);
    // UTF-8 bytes compare as unsigned chars, which is code-point order.
    std::sort(keys.begin(), keys.end(), [](const std::string *a, const std::string *b) { return *a < *b; });

    m_entries.reserve(keys.size());
    for (const std::string *key : keys) {
        const std::optional<QString> category = item_category(store, *key);
        // An empty optional is unequal to every text, so an item without a usable category is
        // skipped under any filter, yet listed when the filter is empty.
        if (!filter_type.isEmpty() && category != filter_type)
            continue;
        m_entries.push_back({catalog_entry_text(store, *key, category), QString::fromStdString(*key)});
    }
    // The index is filled from the last entry to the first because QHash::insert overwrites an
    // existing key, leaving the lowest position in place.
    m_index.reserve(qsizetype(m_entries.size()));
    // The first entry of a key wins (keys are unique in a store).
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        m_index.insert(m_entries[size_t(i)].key, i);
}

int CatalogListing::index_of(const QString &key) const
{
    // A key that exists in the store but was filtered out gives -1 too.
    return m_index.value(key, -1);
}
