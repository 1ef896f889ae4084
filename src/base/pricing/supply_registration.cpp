/*
 * Turns the map of a supply form into entries of the price store and into the texts shown for it.
 * Registration first cleans the map, then builds a format text, then settles the name, and only
 * after that writes price, category and format entries, since each key is made of the final name.
 * New and stored supplies get their format text from the same helpers, so comparing two strings
 * tells whether two formats match.
 */
#include "base/pricing/supply_registration.h"

#include "base/core/numbers.h"
#include "base/pricing/catalog_listing.h"

namespace {

const QString kNone = QStringLiteral("—");
const QString kUnico = QStringLiteral("Precio Único");
const QString kUnidad = QStringLiteral("Unidad");
const QString kMetro = QStringLiteral("Por Metro Lineal (m)");

// Points into `map`, so the result must not be kept across a change to the map. A key holding JSON
// null counts as present; only a missing key or a map that is no object gives nullptr.
const Json *member(const Json &map, const char *key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

QString text_at(const Json &map, const char *key)
{
    return stored_value_text(member(map, key));
}

bool is_text(const Json *value, const char *text)
{
    return value && value->is_string() && value->get_ref<const std::string &>() == text;
}

std::string prefixed(std::string_view prefix, const std::string &name)
{
    std::string k(prefix);
    k += name;
    return k;
}

// The pair of dimension keys a board or an edge band carries, or none.
std::pair<const char *, const char *> dimension_keys(const QString &tipo)
{
    if (tipo == QLatin1String(CATEGORY_TABLERO))
        return {"largo", "ancho"};
    if (tipo == QLatin1String(CATEGORY_ENCHAPE))
        return {"ancho_e", "espesor"};
    // The two pointers are set or null together, so callers test only the first.
    return {nullptr, nullptr};
}

// Every category but the board reads as millimetres here; both callers check `dimension_keys`
// first, so only boards and edge bands arrive.
QString two_sided(const QString &tipo, const QString &first, const QString &second)
{
    if (tipo == QLatin1String(CATEGORY_TABLERO))
        return first + QStringLiteral(" x ") + second + QStringLiteral(" m");
    return first + QStringLiteral(" mm x ") + second + QStringLiteral(" mm");
}

QString accessory_text(const Json *subtipo, const QString &largo)
{
    if (is_text(subtipo, "largo"))
        return QStringLiteral("Largo: ") + largo + QStringLiteral(" mm");
    if (is_text(subtipo, "metro"))
        return kMetro;
    // Also the answer for a missing or unknown subtype.
    return kUnidad;
}

double number_or_zero(const Json *value)
{
    return value ? stored_number(*value).value_or(0.0) : 0.0;
}

// An item of this category stored without any format entry (as the cost
// estimate's fill registers boards, edge bands and hardware): a supply of
// its name and category completes it rather than becoming a second item.
bool stored_without_format(const PriceManager &store, const std::string &name, const QString &tipo)
{
    const Json *stored_tipo = store.find(prefixed(PREFIX_TYPE, name));
    if (!stored_tipo || !stored_tipo->is_string() || QString::fromStdString(stored_tipo->get<std::string>()) != tipo)
        return false;
    // One format entry of the four is enough to make the stored item a formatted one.
    for (std::string_view prefix : {PREFIX_FORMAT_L, PREFIX_FORMAT_A, PREFIX_FORMAT_SUB, PREFIX_FORMAT_LARGO})
        if (store.contains(prefixed(prefix, name)))
            return false;
    return true;
}

} // namespace

void drop_zero_sides(Json &data)
{
    if (!data.is_object())
        return;
    const auto [first, second] = dimension_keys(text_at(data, "tipo"));
    if (!first)
        return;
    for (const char *side : {first, second}) {
        const Json *value = member(data, side);
        // A value that does not read as a number gives an empty optional, which is not equal to
        // 0.0, so such a side stays.
        if (value && stored_number(*value) == 0.0)
            data.erase(side);
    }
}

QString normalised_number_text(const Json &value)
{
    if (value.is_null())
        return QString();
    QString text = stored_value_text(&value);
    // `replace` edits in place, so it works on a copy: `text` must keep its commas for the case
    // where nothing parses.
    const auto number = numbers::parse_float(QString(text).replace(QLatin1Char(','), QLatin1Char('.')));
    return number ? numbers::python_float_str(*number) : text;
}

QString new_supply_format_text(const Json &data)
{
    const QString tipo = text_at(data, "tipo");
    const auto [first, second] = dimension_keys(tipo);
    if (first) {
        // A board with only "largo" has no size to show and gets "—", which also keeps
        // register_supply from extending its name.
        if (!member(data, first) || !member(data, second))
            return kNone;
        return two_sided(tipo, text_at(data, first), text_at(data, second));
    }
    if (tipo == QLatin1String(CATEGORY_ACCESORIO))
        return accessory_text(member(data, "subtipo"), text_at(data, "largo_acc"));
    if (tipo == QLatin1String(CATEGORY_SERVICIO))
        return kUnico;
    return kNone;
}

QString stored_supply_format_text(const PriceManager &store, const std::string &name)
{
    const Json *tipo_value = store.find(prefixed(PREFIX_TYPE, name));
    if (!tipo_value || !tipo_value->is_string())
        return kNone;
    const QString tipo = QString::fromStdString(tipo_value->get_ref<const std::string &>());
    auto stored = [&store, &name](std::string_view prefix) {
        return stored_value_text(store.find(prefixed(prefix, name)));
    };
    // The sides are not tested for presence here, so a stored board or edge band never gives "—".
    if (dimension_keys(tipo).first)
        return two_sided(tipo, stored(PREFIX_FORMAT_L), stored(PREFIX_FORMAT_A));
    if (tipo == QLatin1String(CATEGORY_ACCESORIO))
        return accessory_text(store.find(prefixed(PREFIX_FORMAT_SUB, name)), stored(PREFIX_FORMAT_LARGO));
    if (tipo == QLatin1String(CATEGORY_SERVICIO))
        return kUnico;
    return kNone;
}

QString register_supply(PriceManager &store, Json &data)
{
    // Must come before the tests below, which take a side that is present for a real one.
    drop_zero_sides(data);
    const QString tipo = text_at(data, "tipo");
    const auto [first, second] = dimension_keys(tipo);
    // Both sides get one spelling before the comparison, so "2,5" typed now matches "2.5" stored
    // earlier. A lone side is left as it was given.
    if (first && member(data, first) && member(data, second)) {
        data[first] = normalised_number_text(data[first]).toStdString();
        data[second] = normalised_number_text(data[second]).toStdString();
    }
    const QString format = new_supply_format_text(data);

    std::string name = text_at(data, "nombre").toStdString();
    // "—", "Precio Único" and "Unidad" tell no two items apart, so a supply with one of them
    // updates its namesake. Otherwise the name grows only if the stored format differs: a board of
    // 2.5 x 2.0 m meeting a namesake of 2.44 x 2.14 m goes under "name (2.5 x 2.0 m)".
    if (store.contains(name) && format != kNone && format != kUnico && format != kUnidad
        && !stored_without_format(store, name, tipo) && stored_supply_format_text(store, name) != format) {
        name += " (" + format.toStdString() + ")";
        data["nombre"] = name;
    }

    // A price that is missing or does not read is stored as 0.
    store.set(name, number_or_zero(member(data, "precio")));
    store.set(prefixed(PREFIX_TYPE, name), tipo.toStdString());
    if (first) {
        // Only sides present in the map are written; an entry the store already has for an absent
        // side stays.
        if (const Json *v = member(data, first))
            store.set(prefixed(PREFIX_FORMAT_L, name), *v);
        if (const Json *v = member(data, second))
            store.set(prefixed(PREFIX_FORMAT_A, name), *v);
    } else if (tipo == QLatin1String(CATEGORY_ACCESORIO)) {
        const Json *subtipo = member(data, "subtipo");
        if (is_text(subtipo, "largo")) {
            const double largo = number_or_zero(member(data, "largo_acc"));
            // The length goes under two keys; stored_supply_format_text reads it back from
            // PREFIX_FORMAT_LARGO.
            store.set(prefixed(PREFIX_FORMAT_SUB, name), "largo");
            store.set(prefixed(PREFIX_FORMAT_LARGO, name), largo);
            store.set(prefixed(PREFIX_FORMAT_L, name), largo);
        } else {
            store.set(prefixed(PREFIX_FORMAT_SUB, name), subtipo ? *subtipo : Json("unidad"));
        }
    }
    return QString::fromStdString(name);
}

QString material_row_unit(const Json &data)
{
    const QString tipo = text_at(data, "tipo");
    if (tipo == QLatin1String(CATEGORY_TABLERO))
        return QStringLiteral("Plancha");
    if (tipo == QLatin1String(CATEGORY_ENCHAPE))
        return QStringLiteral("Mts");
    // An accessory sold by the metre is not caught here and falls through to "Und".
    if (tipo == QLatin1String(CATEGORY_ACCESORIO) && is_text(member(data, "subtipo"), "largo"))
        return QStringLiteral("Par");
    return QStringLiteral("Und");
}
