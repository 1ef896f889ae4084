#pragma once
// The arithmetic of the internal cost estimate: amount text, line and section
// sums, contingencies, profit and the final cost, and the sheet quantity of a
// board line. Amounts are doubles in the tab's currency, never converted.
#include "base/pricing/price_manager.h"

#include <QString>

#include <string_view>

// "1,234,567.89": the correctly rounded two-decimal text of the double (ties
// to even, as "%.2f"), a point, a comma between groups of three digits.
QString amount_text(double value);

// One line: quantity × days × unit price in the labour section, quantity ×
// unit price elsewhere (the days are ignored there).
double line_subtotal(double cant, double days, double p_unit, bool labor);

// Adds the lines of one section in the section's own order of factors
// (quantity × price × days), so a sum may differ in the last bit from the sum
// of the shown line subtotals.
class SectionSum
{
public:
    explicit SectionSum(bool labor) : m_labor(labor) {}
    void add(double cant, double days, double p_unit);
    double subtotal() const { return m_total; }

private:
    bool m_labor;
    double m_total = 0.0;
};

// A section's subtotal and its total with the contingency percentage.
struct SectionTotals
{
    double subtotal = 0.0;
    double total = 0.0;
    double contingency() const { return total - subtotal; }
};
SectionTotals section_totals(double subtotal, double imprevisto_percent);

// The master totals of the three sections and the profit percentage.
struct EstimateTotals
{
    double subtotal_neto_total = 0.0;
    double total_mermas = 0.0;
    double subtotal_produccion = 0.0;
    double utilidad = 0.0;
    double costo_final = 0.0;
};
EstimateTotals estimate_totals(const SectionTotals &a, const SectionTotals &b, const SectionTotals &c,
                               double utilidad_percent);

// The final cost as it leaves the tab: to the cent, ties to even.
double published_cost(double costo_final);

// The unit price a cost line takes for an item key: get_price with 0.0, and
// 0.0 for a reserved key (a line named "_type_Canto" is no item, and its
// entry is another item's category).
double item_price(const PriceManager &store, std::string_view key);

// A board's sheet format in metres as a board line reads it from the store:
// a missing entry gives its default (2.44, 2.14); when an entry is present but
// does not read as a number, both sides take the defaults.
struct SheetFormat
{
    double largo = 2.44;
    double ancho = 2.14;
    bool operator==(const SheetFormat &) const = default;
};
SheetFormat board_sheet_format(const PriceManager &store, std::string_view board_key);

// Sheets to buy for `m2_teorico` m² on that format (whole sheets plus 0.5 for
// a half sheet): the quotation engine's sheet rule.
double board_sheet_quantity(double m2_teorico, const SheetFormat &format);
