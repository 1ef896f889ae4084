#pragma once
// Registering a supply typed into the single-supply form (an `InsumoFormData`
// map): its format text, the name it is stored under, and its entries in the
// price store. A namesake of another format keeps its entries; the new supply
// then goes under its name extended by its format text.
#include "base/core/json.h"
#include "base/pricing/price_manager.h"

#include <QString>

#include <string>

// The value with every "," read as "." as Python writes a float ("2,5" ->
// "2.5", 18 -> "18.0"); a value that does not read keeps its text; null -> "".
QString normalised_number_text(const Json &value);

// A board's or an edge band's side of 0 is no side, and a size needs both
// sides: the form gives 0 for a size never typed. Removes from `data` every
// side that reads as 0, so that no key, format text or store entry is made of
// it (a supply whose price alone was edited keeps its name and format).
void drop_zero_sides(Json &data);

// "2.44 x 2.14 m", "22.0 mm x 0.45 mm", "Largo: 600.0 mm", "Por Metro Lineal (m)",
// "Unidad", "Precio Único" or "—", of the form's map (dimensions as they are in it)...
QString new_supply_format_text(const Json &data);
// ...and of an item already in the store (no `_type_`: "—").
QString stored_supply_format_text(const PriceManager &store, const std::string &name);

// Writes the supply into the store's map (no file write) and returns the name
// it went under. A namesake of the same category stored without any format
// (a board the estimate's fill registered) takes the supply's format and
// price under its own name. `data` changes in place: sides of 0 are dropped
// (drop_zero_sides), "nombre" becomes the name, and a board's or an edge
// band's two dimensions become their normalised texts when both are given.
QString register_supply(PriceManager &store, Json &data);

// The unit of a materials line for the supply: "Plancha", "Mts", "Par" (an
// accessory priced by length) or "Und".
QString material_row_unit(const Json &data);
