/*
 * Plain arithmetic for the estimate: line amounts are summed per section, section_totals raises
 * each sum by its contingency percentage, and estimate_totals joins three sections and adds the
 * profit. Those steps keep full double precision; rounding happens in amount_text for display and
 * in published_cost for the final figure. The price store is only read here, for an item's price
 * or a board's sheet sides.
 */
#include "base/pricing/cost_estimate.h"

#include "base/core/numbers.h"
#include "base/pricing/quotation_engine.h"

#include <string>

QString amount_text(double value)
{
    const std::string plain = numbers::fixed_decimals(value, 2);
    // nan and inf come back as words: nothing to group.
    const size_t point = plain.find('.');
    if (point == std::string::npos)
        return QString::fromStdString(plain);
    // The sign stays out of the digit count; otherwise -123.00 would count as four characters and
    // come out as "-,123.00".
    const size_t first_digit = (plain[0] == '-') ? 1 : 0;
    std::string grouped(plain, 0, first_digit);
    const size_t digits = point - first_digit;
    for (size_t i = 0; i < digits; ++i) {
        // A comma goes in where the digits still to write are a multiple of three. 1234567.89 has
        // 7, so commas precede indexes 1 and 4.
        if (i > 0 && (digits - i) % 3 == 0)
            grouped += ',';
        grouped += plain[first_digit + i];
    }
    grouped.append(plain, point, std::string::npos);
    return QString::fromLatin1(grouped);
}

double line_subtotal(double cant, double days, double p_unit, bool labor)
{
    return labor ? cant * days * p_unit : cant * p_unit;
}

double item_price(const PriceManager &store, std::string_view key)
{
    return is_reserved_key(key) ? 0.0 : store.get_price(key, 0.0);
}

void SectionSum::add(double cant, double days, double p_unit)
{
    m_total += m_labor ? cant * p_unit * days : cant * p_unit;
}

SectionTotals section_totals(double subtotal, double imprevisto_percent)
{
    const double factor = 1.0 + imprevisto_percent / 100.0;
    return {subtotal, subtotal * factor};
}

EstimateTotals estimate_totals(const SectionTotals &a, const SectionTotals &b, const SectionTotals &c,
                               double utilidad_percent)
{
    EstimateTotals t;
    t.subtotal_neto_total = a.subtotal + b.subtotal + c.subtotal;
    // Subtotals of 100, 50 and 50 at 10% give 20 here and 220 for production; a profit of 25% adds
    // 55, for a final 275.
    t.total_mermas = a.contingency() + b.contingency() + c.contingency();
    t.subtotal_produccion = t.subtotal_neto_total + t.total_mermas;
    t.utilidad = t.subtotal_produccion * (utilidad_percent / 100.0);
    t.costo_final = t.subtotal_produccion + t.utilidad;
    return t;
}

double published_cost(double costo_final)
{
    return numbers::round_half_even(costo_final, 2);
}

SheetFormat board_sheet_format(const PriceManager &store, std::string_view board_key)
{
    const SheetFormat defaults{DEFAULT_SHEET_LARGO, DEFAULT_SHEET_ANCHO};
    // Sides are read into a working copy, so one bad entry cannot leave a stored side paired with
    // a default one.
    SheetFormat format = defaults;
    auto read = [&store, board_key](std::string_view prefix, double &side) {
        std::string key(prefix);
        key += board_key;
        const Json *value = store.find(key);
        if (!value)
            return true;
        const auto number = stored_number(*value);
        if (!number)
            return false;
        side = *number;
        return true;
    };
    const bool largo_ok = read(PREFIX_FORMAT_L, format.largo);
    const bool ancho_ok = read(PREFIX_FORMAT_A, format.ancho);
    return largo_ok && ancho_ok ? format : defaults;
}

double board_sheet_quantity(double m2_teorico, const SheetFormat &format)
{
    const BoardRequirement r = sheet_requirement(m2_teorico, format.largo, format.ancho);
    return double(r.planchas_enteras) + 0.5 * r.medias_planchas;
}
