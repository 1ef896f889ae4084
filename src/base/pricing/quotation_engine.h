#pragma once
// Purchase quantities of a piece list for the cost estimate: board sheets per
// material (whole and half sheets, 10 % waste), edge-band metres per code
// (10 % waste), hinges and drawer-slide pairs. Reads the pieces and the sheet
// formats of the price store, never a price; changes nothing.
//
// The engine owns the run's one price store. GUI thread only.
#include "base/cutlist/despiece_engine.h"
#include "base/pricing/price_manager.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// Sheets to buy for one material.
struct BoardRequirement
{
    long long planchas_enteras = 0;
    int medias_planchas = 0; // 0 or 1
    double m2_teorico = 0.0; // area with the waste, m², to the hundredth
    bool operator==(const BoardRequirement &) const = default;
};

// Results keyed by name, in order of first appearance in the piece list.
using BoardMap = std::vector<std::pair<QString, BoardRequirement>>;
using BandMap = std::vector<std::pair<QString, double>>; // code -> metres
using HardwareMap = std::vector<std::pair<QString, long long>>; // name -> count

inline constexpr double DEFAULT_SHEET_LARGO = 2.44; // m
inline constexpr double DEFAULT_SHEET_ANCHO = 2.14; // m
inline constexpr double FALLBACK_SHEET_AREA = 5.22; // m², for an unusable format
inline constexpr double WASTE_FACTOR = 1.1;

// The sheet area of a format: largo × ancho, or 5.22 m² when a side is not a
// positive finite number (or the product is not).
double sheet_area(double largo_m, double ancho_m);

// The sheet rule on an area that already includes the waste: whole sheets,
// then one half sheet for a remainder up to half a sheet, or one more whole
// sheet for a larger one. A remainder within 1e-9 m² is none, and the half-
// sheet bound allows the same 1e-9. `m2_teorico` is the area to the hundredth.
BoardRequirement sheet_requirement(double m2_with_waste, double largo_m, double ancho_m);

// A quantity or count as the cut list shows it (Pieza::format_dim): the nearest
// whole number of a number or of a text with a decimal point; nothing for
// anything else and for a whole number beyond ±1,000,000.
std::optional<long long> whole_count(const Json &value);

// The quantity of a piece: whole_count of `cant`, 1 when it has none, 0 for a
// negative one.
long long piece_quantity(const Json &cant);

// The hardware names the cost estimate looks for.
QString hinge_item_name(); // "Bisagra Estándar"
QString slide_item_name(double largo_mm); // "Corredera Telescópica 450mm (Par)"

class QuotationEngine
{
public:
    // Creates the price store with its default file.
    QuotationEngine();
    QuotationEngine(const QuotationEngine &) = delete;
    QuotationEngine &operator=(const QuotationEngine &) = delete;

    BoardMap calcular_tableros(const PiezaList &piezas) const;
    BandMap calcular_enchapes(const PiezaList &piezas) const;
    HardwareMap calcular_herrajes(const PiezaList &piezas) const;

    PriceManager price_manager;
};
