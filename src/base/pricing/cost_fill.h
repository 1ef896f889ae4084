#pragma once
// The plan of one filling of the cost estimate from the quotation engine's
// results: the supplies the store lacks are registered in its map (price 0.0,
// category, a slide's length), then one line per board, edge band and
// hardware item with a quantity above 0, then the three fixed lines.
#include "base/core/json.h"
#include "base/pricing/price_manager.h"
#include "base/pricing/quotation_engine.h"

#include <QString>

#include <optional>
#include <vector>

// The store name of an edge-band code: the code itself when it begins with
// "enchape" in any case, else "Enchape " + code.
QString band_item_name(const QString &code);

// Format data of a hardware name: {"l": N} for a slide ("corredera", not
// "bisagra") whose name holds digits followed by "mm"; none otherwise.
Json hardware_format_data(const QString &name);

enum class CostSection { Materials, Services, Labour };

// One line to add, in the order of the plan.
struct FillLine
{
    CostSection section = CostSection::Materials;
    QString item_name;
    double cant = 0.0;
    QString und;
    double p_unit = 0.0;
    bool is_editable_name = false;
    QString filter_type; // empty: no narrowing
    std::optional<double> m2_teorico; // board lines only
};

struct FillPlan
{
    std::vector<FillLine> lines;
    bool new_items_added = false; // the store's map changed: save it once
};

// Registers into `store`'s map (no file write) and plans the lines. A stored
// price that does not read as a number prices its line at 0.0; so does a
// material named like a reserved key, which is not registered.
FillPlan plan_fill(PriceManager &store, const BoardMap &tableros, const BandMap &enchapes, const HardwareMap &herrajes);
