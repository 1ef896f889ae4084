#pragma once
// The cost estimate as the project file keeps it ("costos.json"): every line
// of the three sections, each section's contingency percentage, the profit
// margin and the quotation engine's results the lines were filled from, so an
// opened project shows the estimate the user left and a later fill can tell
// whether the pieces' purchase quantities changed.
#include "base/core/json.h"
#include "base/pricing/quotation_engine.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// One cost line.
struct CostLine
{
    bool free_name = false; // a typed name (services, labour), else a catalogue item
    QString item; // the item's store key, or the typed name as shown
    double cant = 0.0;
    QString und; // the unit text (not kept for labour lines)
    double days = 1.0; // labour lines only
    double p_unit = 0.0;
    QString filter_type; // the category a catalogue line lists, or none
    Json metadata = Json::object();
    QString fill_item; // the engine item the line was made for; empty: the user's own line
    bool operator==(const CostLine &) const = default;
};

struct CostSectionRecord
{
    double contingency = 0.0; // percent
    std::vector<CostLine> lines;
    bool operator==(const CostSectionRecord &) const = default;
};

struct CostRecord
{
    std::array<CostSectionRecord, 3> sections; // materials, services, labour
    double margin = 0.0; // percent
    Json results = Json::object(); // fill_results_json of the last fill
    bool operator==(const CostRecord &) const = default;
};

// The engine's three results as one map: {"tableros": {material: {...}},
// "enchapes": {code: metres}, "herrajes": {name: count}}, in the engine's order.
Json fill_results_json(const BoardMap &tableros, const BandMap &enchapes, const HardwareMap &herrajes);

// The member's record, keys in a fixed order.
Json cost_record_json(const CostRecord &record);

// Reads a stored record. Nothing when it is not one (not an object, no three
// sections); a line that is not an object with an item name is left out, and
// a number that is missing, not finite or negative reads as its default.
std::optional<CostRecord> read_cost_record(const Json &value);
