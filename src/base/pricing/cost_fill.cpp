/*
 * Turns the engine's boards, bands and hardware into priced estimate lines, adding unknown
 * supplies to the store on the way. plan_fill walks the three maps twice, first to register
 * supplies and then to build lines, and asks the same Registrar for the price both times. Names
 * and format data come from the same helpers in both passes, so the second pass finds what the
 * first one stored. The store changes in memory only, and new_items_added tells the caller about
 * it.
 */
#include "base/pricing/cost_fill.h"

#include <QRegularExpression>

namespace {

enum class Hardware { Hinge, Slide, Other };

// Decides the unit and the quantity rule of a hardware line. The hinge word is tested first, so a
// name holding both words counts as a hinge.
Hardware hardware_kind(const QString &name)
{
    const QString lower = name.toLower();
    if (lower.contains(QLatin1String("bisagra")))
        return Hardware::Hinge;
    if (lower.contains(QLatin1String("corredera")))
        return Hardware::Slide;
    return Hardware::Other;
}

// One filling's registrations: what the store lacks goes into its map.
class Registrar
{
public:
    explicit Registrar(PriceManager &store) : m_store(store) {}

    // Returns the stored price after filling in what is missing. A new name gets price 0.0 and its
    // attributes; a known name without a category entry gets the attributes and keeps its price;
    // otherwise nothing is written and the last two arguments have no effect.
    double price(const QString &item, const char *mat_type = CATEGORY_SERVICIO, const Json &format_data = Json())
    {
        const std::string name = item.toStdString();
        // A report material named like a reserved key would rewrite another
        // item's category or format: it is priced 0 and stays out of the store.
        if (is_reserved_key(name))
            return 0.0;
        const std::string type_key = std::string(PREFIX_TYPE) + name;
        if (!m_store.contains(name)) {
            m_store.set(name, 0.0);
            register_attributes(name, type_key, mat_type, format_data);
            return 0.0;
        }
        if (!m_store.contains(type_key))
            register_attributes(name, type_key, mat_type, format_data);
        return m_store.get_price(name, 0.0);
    }

    bool added() const { return m_added; }

private:
    void register_attributes(const std::string &name, const std::string &type_key, const char *mat_type,
                             const Json &format_data)
    {
        m_store.set(type_key, mat_type);
        // The default null value is not an object and adds no format entries. {"l": 450} for an
        // item X stores 450 under "_format_l_X".
        if (format_data.is_object())
            for (const auto &[k, v] : format_data.items())
                m_store.set(std::string(PREFIX_FORMAT).append(k).append("_").append(name), v);
        m_added = true;
    }

    PriceManager &m_store;
    bool m_added = false;
};

} // namespace

QString band_item_name(const QString &code)
{
    // Lower case serves the test only; the code's own spelling is returned. "Blanco" and "Enchape
    // Blanco" therefore share one store entry, yet each still gets its own line.
    if (code.toLower().startsWith(QLatin1String("enchape")))
        return code;
    return QStringLiteral("Enchape ") + code;
}

Json hardware_format_data(const QString &name)
{
    if (hardware_kind(name) != Hardware::Slide)
        return Json();
    // The digits must touch a lower-case "mm" and the first match wins: "Corredera 450mm" gives
    // 450, while "Corredera 450 mm" gives no length.
    static const QRegularExpression digits_mm(QStringLiteral("(\\d+)mm"));
    const QRegularExpressionMatch match = digits_mm.match(name);
    if (!match.hasMatch())
        return Json();
    // Built digit by digit (4, 45, 450) in a double, so a long run of digits cannot overflow an
    // integer.
    double length = 0.0;
    for (const QChar c : match.capturedView(1))
        length = length * 10.0 + c.digitValue();
    return Json{{"l", length}};
}

FillPlan plan_fill(PriceManager &store, const BoardMap &tableros, const BandMap &enchapes, const HardwareMap &herrajes)
{
    Registrar reg(store);
    // Boards and bands are registered even when their quantity is 0 and they get no line; hardware
    // needs a count above 0.
    for (const auto &[mat, r] : tableros)
        reg.price(mat, CATEGORY_TABLERO);
    for (const auto &[code, metres] : enchapes)
        reg.price(band_item_name(code), CATEGORY_ENCHAPE);
    for (const auto &[name, count] : herrajes)
        if (count > 0)
            reg.price(name, CATEGORY_ACCESORIO, hardware_format_data(name));

    FillPlan plan;
    auto material = [&plan](const QString &name, double cant, const char *und, double price, const char *filter) {
        FillLine line;
        line.item_name = name;
        line.cant = cant;
        line.und = QString::fromLatin1(und);
        line.p_unit = price;
        line.filter_type = QString::fromLatin1(filter);
        plan.lines.push_back(std::move(line));
    };
    for (const auto &[mat, r] : tableros) {
        // Two whole sheets and one half sheet give 2.5.
        const double q = double(r.planchas_enteras) + double(r.medias_planchas) * 0.5;
        if (!(q > 0.0))
            continue;
        material(mat, q, "Plancha", reg.price(mat, CATEGORY_TABLERO), CATEGORY_TABLERO);
        plan.lines.back().m2_teorico = r.m2_teorico;
    }
    for (const auto &[code, metres] : enchapes) {
        // Written as a negated test so that a NaN length is skipped too.
        if (!(metres > 0.0))
            continue;
        const QString name = band_item_name(code);
        material(name, metres, "Mts", reg.price(name, CATEGORY_ENCHAPE), CATEGORY_ENCHAPE);
    }
    for (const auto &[name, count] : herrajes) {
        if (count <= 0)
            continue;
        switch (hardware_kind(name)) {
        case Hardware::Hinge:
            // Hinges are counted singly but priced by the pair, without rounding: 5 hinges become
            // 2.5. A slide's count is taken as pairs already.
            material(name, double(count) / 2.0, "Par", reg.price(name, CATEGORY_ACCESORIO), CATEGORY_ACCESORIO);
            break;
        case Hardware::Slide:
            material(name, double(count), "Par", reg.price(name, CATEGORY_ACCESORIO, hardware_format_data(name)),
                     CATEGORY_ACCESORIO);
            break;
        case Hardware::Other:
            material(name, double(count), "Und", reg.price(name, CATEGORY_ACCESORIO), CATEGORY_ACCESORIO);
            break;
        }
    }
    // These lines are added whatever the maps hold, with quantity 1 and no category filter. The
    // price call uses its default category, so a missing name is registered as a service.
    auto fixed = [&plan, &reg](CostSection section, const char *name, const char *und) {
        FillLine line;
        line.section = section;
        line.item_name = QString::fromUtf8(name);
        line.cant = 1.0;
        line.und = QString::fromUtf8(und);
        line.p_unit = reg.price(line.item_name);
        line.is_editable_name = true;
        plan.lines.push_back(std::move(line));
    };
    fixed(CostSection::Services, "Movilidad o Transporte", "Viaje");
    fixed(CostSection::Labour, "Ensamblaje / Armado", "Día");
    fixed(CostSection::Labour, "Instalación en Obra", "Día");
    // Read last, because the fixed lines may register items as well.
    plan.new_items_added = reg.added();
    return plan;
}
