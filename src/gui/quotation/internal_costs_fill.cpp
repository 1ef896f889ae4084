// Filling the estimate from the quotation engine, the refresh after the
// catalogue changed, and the supplies added by hand.
#include "gui/quotation/internal_costs_tab.h"

#include "base/pricing/catalog_listing.h"
#include "base/pricing/cost_fill.h"
#include "base/pricing/quotation_engine.h"
#include "base/pricing/supply_registration.h"
#include "base/settings/settings_store.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/catalog_picker.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/repaint_pause.h"

#include <QLineEdit>

namespace {

// Sets the loading mark for a scope and clears it at its end, also by an error.
class LoadingMark
{
public:
    explicit LoadingMark(bool &flag) : m_flag(flag) { m_flag = true; }
    ~LoadingMark() { m_flag = false; }
    LoadingMark(const LoadingMark &) = delete;
    LoadingMark &operator=(const LoadingMark &) = delete;

private:
    bool &m_flag;
};

Json flat_pieces(const PiezaList &piezas)
{
    Json flat = Json::array();
    for (const PiezaPtr &p : piezas)
        flat.push_back(p ? p->to_dict(false) : Json());
    return flat;
}

QString text_value(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The name a rename map gives `name`, or `name` itself.
QString renamed(const Json &rename_map, const QString &name)
{
    const auto it = rename_map.find(name.toStdString());
    return it != rename_map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : name;
}

} // namespace

// ---- filling -------------------------------------------------------------

void InternalCostsTab::load_data(QuotationEngine *quotation_engine, const PiezaList &piezas)
{
    if (!quotation_engine)
        return;
    const LoadingMark loading(_is_loading);
    Json flat = flat_pieces(piezas);
    if (quotation_engine == m_filled_engine && flat == m_filled_pieces) {
        // Coming back to the phase with the same pieces keeps the user's lines.
        _recalculate_totals();
        return;
    }
    q_engine = quotation_engine;
    m_filled_engine = nullptr;
    {
        const RepaintPause pause(this);
        const HiddenForScope a(section_a->grid_widget), b(section_b->grid_widget), c(section_c->grid_widget);
        fill(piezas);
    }
    m_filled_engine = quotation_engine;
    m_filled_pieces = std::move(flat);
}

void InternalCostsTab::fill(const PiezaList &piezas)
{
    const BoardMap tableros = q_engine->calcular_tableros(piezas);
    const BandMap enchapes = q_engine->calcular_enchapes(piezas);
    const HardwareMap herrajes = q_engine->calcular_herrajes(piezas);
    for (GridTableSection *s : {section_a, section_b, section_c})
        s->clear_all_rows();

    PriceManager &store = q_engine->price_manager;
    const FillPlan plan = plan_fill(store, tableros, enchapes, herrajes);
    for (const FillLine &line : plan.lines) {
        GridTableSection *section = line.section == CostSection::Materials ? section_a
                                  : line.section == CostSection::Services ? section_b
                                                                           : section_c;
        std::shared_ptr<Json> metadata;
        if (line.m2_teorico)
            metadata = std::make_shared<Json>(Json{{"type", "Tablero"}, {"m2_teorico", *line.m2_teorico}});
        section->add_row(line.item_name, line.cant, line.und, line.p_unit, q_engine, line.is_editable_name,
                         line.filter_type, metadata);
    }
    if (plan.new_items_added)
        report_store_save(store.save_prices());
    _recalculate_totals();
}

// ---- catalogue refresh ---------------------------------------------------

void InternalCostsTab::refresh_prices_from_catalog(const Json &rename_map)
{
    if (!q_engine)
        return;
    const Json renames = rename_map.is_object() ? rename_map : Json::object();
    const Json settings = load_local_data();
    const auto symbol = settings.find("currencySymbol");
    update_currency(symbol != settings.end() && symbol->is_string() ? QString::fromStdString(symbol->get<std::string>())
                                                                      : QStringLiteral("S/."));
    {
        const RepaintPause pause(this);
        for (GridTableSection *s : {section_a, section_b, section_c}) {
            const std::vector<RowPtr> rows = s->rows_data;
            for (const RowPtr &row : rows)
                refresh_line(*s, *row, renames);
        }
    }
    _recalculate_totals();
}

void InternalCostsTab::refresh_line(GridTableSection &section, RowWidgets &row, const Json &rename_map)
{
    const PriceManager &store = q_engine->price_manager;
    QString current_name;
    const double price_before = row.p_unit ? row.p_unit->value() : 0.0;
    bool resheeted = false;
    if (QLineEdit *edit = row.name_edit()) {
        current_name = edit->text().trimmed();
        const auto it = rename_map.find(current_name.toStdString());
        if (it != rename_map.end() && it->is_string()) {
            current_name = QString::fromStdString(it->get<std::string>());
            edit->setText(current_name);
        }
    } else if (NoScrollComboBox *picker = row.picker()) {
        const auto *model = qobject_cast<const CatalogPickerModel *>(picker->model());
        const QString held = model ? model->key_at(picker->currentIndex()) : QString();
        if (held.isEmpty())
            return;
        // One step: a line of A renamed to B does not go on to C.
        current_name = renamed(rename_map, held);
        const auto category = store.find(std::string(PREFIX_TYPE) + current_name.toStdString());
        const QString filter = category && category->is_string() ? QString::fromStdString(category->get<std::string>())
                                                                 : QString();
        section.list_catalogue(row, filter);
        section.select_item(row, current_name);
        resheeted = section.apply_board_rule(row, current_name);
    } else {
        return;
    }
    // A reserved entry is no item's price.
    const Json *stored = is_reserved_key(current_name) ? nullptr : store.find(current_name.toStdString());
    if (!stored) {
        // The price stays, but a board line of a deleted item has new sheets.
        if (resheeted)
            section.show_row_subtotal(row);
        return;
    }
    // A price that does not read leaves the line's price as it was.
    section.set_row_price(row, stored_number(*stored).value_or(price_before));
}

// ---- supplies added by hand ----------------------------------------------

std::optional<Json> InternalCostsTab::ask_supply(const QStringList &allowed_categories)
{
    if (!q_engine)
        return std::nullopt;
    InsumoFormDialog form(currency_sym, this, &q_engine->price_manager, allowed_categories);
    if (run_form(form) != QDialog::Accepted)
        return std::nullopt;
    Json data = form.get_data();
    const QString name = text_value(data, "nombre");
    if (name.isEmpty())
        return std::nullopt;
    if (is_reserved_key(name)) {
        m_prompts->warning(this, QStringLiteral("Atención"), QString::fromUtf8(RESERVED_NAME_WARNING));
        return std::nullopt;
    }
    return data;
}

void InternalCostsTab::_register_new_insumo_from_data(Json &data)
{
    if (!q_engine)
        return;
    register_supply(q_engine->price_manager, data);
    report_store_save(q_engine->price_manager.save_prices());
}

namespace {

double price_of(const Json &data)
{
    const auto it = data.find("precio");
    return it == data.end() ? 0.0 : stored_number(*it).value_or(0.0);
}

} // namespace

void InternalCostsTab::_add_material_manual()
{
    std::optional<Json> data = ask_supply({QString::fromLatin1(CATEGORY_TABLERO), QString::fromLatin1(CATEGORY_ENCHAPE),
                                           QString::fromLatin1(CATEGORY_ACCESORIO)});
    if (!data)
        return;
    _register_new_insumo_from_data(*data);
    const QString tipo = text_value(*data, "tipo");
    auto metadata = std::make_shared<Json>(Json::object());
    if (tipo == QLatin1String(CATEGORY_TABLERO))
        (*metadata)["type"] = CATEGORY_TABLERO;
    section_a->add_row(text_value(*data, "nombre"), 1.0, material_row_unit(*data), price_of(*data), q_engine, false,
                       tipo, metadata);
    refresh_prices_from_catalog();
}

void InternalCostsTab::_add_servicio_manual()
{
    add_free_supply(*section_b, QStringLiteral("Und"));
}

void InternalCostsTab::_add_mano_obra_manual()
{
    add_free_supply(*section_c, QStringLiteral("1.0")); // one day
}

void InternalCostsTab::add_free_supply(GridTableSection &section, const QString &und)
{
    std::optional<Json> data = ask_supply({QString::fromLatin1(CATEGORY_SERVICIO)});
    if (!data)
        return;
    _register_new_insumo_from_data(*data);
    section.add_row(text_value(*data, "nombre"), 1.0, und, price_of(*data), q_engine, true);
}
