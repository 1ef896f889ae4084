// Filling the estimate from the quotation engine, the refresh after the
// catalogue changed, and the supplies added by hand.
#include "gui/quotation/internal_costs_tab.h"

#include "base/core/numbers.h"
#include "base/pricing/catalog_listing.h"
#include "base/pricing/cost_estimate.h"
#include "base/region/app_country.h"
#include "base/pricing/cost_fill.h"
#include "base/pricing/quotation_engine.h"
#include "base/pricing/supply_registration.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/catalog_picker.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/repaint_pause.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <map>

namespace {

// Sets the loading mark for a scope and clears it at its end, also by an error.
class LoadingMark
{
public:
    // The mark is a plain bool, not a count: a second mark on the same flag would clear it at its
    // own end while the first is still in scope.
    explicit LoadingMark(bool &flag) : m_flag(flag) { m_flag = true; }
    ~LoadingMark() { m_flag = false; }
    LoadingMark(const LoadingMark &) = delete;
    LoadingMark &operator=(const LoadingMark &) = delete;

private:
    bool &m_flag;
};

// Missing and non-text values both come back empty, which ask_supply treats as "no name given".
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

// Holds back the tab's recalculations and keyboard order while lines are
// built; the owner recalculates once afterwards.
class DeferredScope
{
public:
    // A count rather than a flag, so scopes may nest; rows_changed acts again only when it is back
    // at 0.
    explicit DeferredScope(InternalCostsTab &tab) : m_tab(tab) { ++m_tab.m_deferred; }
    ~DeferredScope() { --m_tab.m_deferred; }
    DeferredScope(const DeferredScope &) = delete;
    DeferredScope &operator=(const DeferredScope &) = delete;

private:
    InternalCostsTab &m_tab;
};

// Asks the engine for the purchase quantities on each call, but rebuilds lines only when they
// differ from the last fill. A changed result from the same engine replaces just the lines that
// come from the pieces; another engine replaces all three sections.
void InternalCostsTab::load_data(QuotationEngine *quotation_engine, const PiezaList &piezas)
{
    if (!quotation_engine)
        return;
    const LoadingMark loading(_is_loading);
    q_engine = quotation_engine;
    const BoardMap tableros = q_engine->calcular_tableros(piezas);
    const BandMap enchapes = q_engine->calcular_enchapes(piezas);
    const HardwareMap herrajes = q_engine->calcular_herrajes(piezas);
    Json results = fill_results_json(tableros, enchapes, herrajes);
    // After forget_fill the remembered engine is null, so this is false and the next load is a
    // full one.
    const bool same_engine = quotation_engine == m_filled_engine;
    if (same_engine && results == m_filled_results) {
        // The same purchase quantities (a label edit, say) keep the user's lines.
        _recalculate_totals();
        return;
    }
    // Cleared until the fill has succeeded: if it throws, estimate_record returns nothing and the
    // next load starts afresh instead of trusting half-built lines.
    m_filled_engine = nullptr;
    {
        // The block ends the pause, the hiding and the deferral before the tab order and the
        // totals are computed, once, for the finished lines.
        const RepaintPause pause(this);
        const HiddenForScope a(section_a->grid_widget), b(section_b->grid_widget), c(section_c->grid_widget);
        const DeferredScope deferred(*this);
        fill(tableros, enchapes, herrajes, same_engine);
    }
    update_tab_order();
    _recalculate_totals();
    m_filled_engine = quotation_engine;
    m_filled_results = std::move(results);
}

namespace {

// What a replaced line of the pieces leaves to its successor: the item the
// user picked for it and the price shown.
struct PieceLineChoice
{
    // Stored under the name the plan gave the line, not under the name shown, so a swapped item is
    // still found when the plan names the original again.
    QString item;
    double p_unit = 0.0;
};

} // namespace

// With keep_own, only the materials are rebuilt. Rows without a fill_item were added by the user
// and are put back unchanged; rows with one leave their choice to the successor. If the plan asks
// for "A" and the user had switched that line to "B" at 95, the new line for "A" shows "B" at 95
// with the new quantity.
void InternalCostsTab::fill(const BoardMap &tableros, const BandMap &enchapes, const HardwareMap &herrajes,
                            bool keep_own)
{
    std::vector<CostLine> own_materials;
    std::map<QString, PieceLineChoice> choices;
    if (keep_own) {
        for (const RowPtr &row : section_a->rows_data) {
            // Rows must be read before clear_all_rows, as their values live in the widgets. If two
            // rows share a fill_item, try_emplace keeps the first one's choice.
            CostLine line = line_of(*section_a, *row);
            if (line.fill_item.isEmpty())
                own_materials.push_back(std::move(line));
            else
                choices.try_emplace(line.fill_item, PieceLineChoice{line.item, line.p_unit});
        }
        section_a->clear_all_rows();
    } else {
        for (GridTableSection *s : {section_a, section_b, section_c})
            s->clear_all_rows();
    }

    PriceManager &store = q_engine->price_manager;
    const FillPlan plan = plan_fill(store, tableros, enchapes, herrajes);
    for (const FillLine &line : plan.lines) {
        const bool material = line.section == CostSection::Materials;
        if (keep_own && !material)
            continue; // the services and labour lines are the user's
        GridTableSection *section = material        ? section_a
            : line.section == CostSection::Services ? section_b
                                                    : section_c;
        // Only lines with a theoretical area get metadata; the area is kept so that the sheets can
        // be worked out again for another board.
        std::shared_ptr<Json> metadata;
        if (line.m2_teorico)
            metadata = std::make_shared<Json>(Json{{"type", "Tablero"}, {"m2_teorico", *line.m2_teorico}});
        QString item = line.item_name;
        double cant = line.cant;
        double p_unit = line.p_unit;
        if (const auto it = choices.find(line.item_name); it != choices.end()) {
            item = it->second.item;
            p_unit = it->second.p_unit;
            // The planned quantity counts sheets of the planned board. A different board may have
            // another sheet size, so the quantity is derived again from the area.
            if (line.m2_teorico && item != line.item_name)
                cant = board_sheet_quantity(*line.m2_teorico, board_sheet_format(store, item.toStdString()));
        }
        // add_row puts the new row last, and the next statement relies on that to reach it through
        // back(). The planned name is kept there even when another item is shown, or the next
        // rebuild would take the line for the user's own.
        section->add_row(item, cant, line.und, p_unit, q_engine, line.is_editable_name, line.filter_type, metadata);
        if (material)
            section->rows_data.back()->fill_item = line.item_name;
    }
    // The user's own lines go in after the lines of the pieces, in their former order among
    // themselves.
    for (const CostLine &line : own_materials)
        add_line(*section_a, line);
    // Planning may add items to the store, so it is written only in that case and not on each
    // fill.
    if (plan.new_items_added)
        report_store_save(store.save_prices());
}

// The counterpart of line_of: it turns a saved line back into a row. For labour the unit argument
// carries the days as text, so 2 days go in as "2.0".
void InternalCostsTab::add_line(GridTableSection &section, const CostLine &line)
{
    const QString und = section.is_labor() ? numbers::python_float_str(line.days) : line.und;
    std::shared_ptr<Json> metadata;
    // The row gets its own copy, so changes to it do not reach the saved line; an empty object is
    // passed as no metadata at all.
    if (line.metadata.is_object() && !line.metadata.empty())
        metadata = std::make_shared<Json>(line.metadata);
    section.add_row(line.item, line.cant, und, line.p_unit, q_engine, line.free_name, line.filter_type, metadata);
    section.rows_data.back()->fill_item = line.fill_item;
}

// Reads a row back from its widgets. An edit field means a free name, a picker means a catalogue
// item; a missing quantity or price widget counts as 0 and a missing days widget as one day.
CostLine InternalCostsTab::line_of(const GridTableSection &section, const RowWidgets &row)
{
    CostLine line;
    if (const QLineEdit *edit = row.name_edit()) {
        line.free_name = true;
        line.item = edit->text();
    } else if (const NoScrollComboBox *picker = row.picker()) {
        // The model's key is the name the store knows, which the text shown in the picker need not
        // be; the text serves only when the picker has another model.
        const auto *model = qobject_cast<const CatalogPickerModel *>(picker->model());
        line.item = model ? model->key_at(picker->currentIndex()) : picker->currentText();
    }
    line.cant = row.cant ? row.cant->value() : 0.0;
    if (section.is_labor()) {
        line.days = row.days() ? row.days()->value() : 1.0;
    } else if (const auto *label = qobject_cast<const QLabel *>(row.und.data())) {
        line.und = label->text();
    } else if (const auto *edit = qobject_cast<const QLineEdit *>(row.und.data())) {
        line.und = edit->text();
    }
    line.p_unit = row.p_unit ? row.p_unit->value() : 0.0;
    line.filter_type = row.filter_type;
    if (row.metadata && row.metadata->is_object())
        line.metadata = *row.metadata;
    line.fill_item = row.fill_item;
    return line;
}

// Returns nothing unless a fill or a restore has completed, so an estimate that was never filled
// or was forgotten is not recorded as an empty one.
std::optional<CostRecord> InternalCostsTab::estimate_record() const
{
    if (!m_filled_engine)
        return std::nullopt;
    CostRecord record;
    // restore_estimate reads the sections by the same positions, so both arrays must keep this
    // order.
    const GridTableSection *sections[3] = {section_a, section_b, section_c};
    for (size_t i = 0; i < 3; ++i) {
        record.sections[i].contingency = sections[i]->spin_imprev->value();
        for (const RowPtr &row : sections[i]->rows_data)
            record.sections[i].lines.push_back(line_of(*sections[i], *row));
    }
    record.margin = spin_utilidad->value();
    // The results travel with the lines so that a restored estimate can be compared with the
    // engine's next results.
    record.results = m_filled_results;
    return record;
}

void InternalCostsTab::restore_estimate(QuotationEngine *quotation_engine, const CostRecord &record)
{
    if (!quotation_engine)
        return;
    // Silences the tab's own signals until the method returns; signals of its child widgets still
    // arrive.
    const QSignalBlocker quiet(this);
    const LoadingMark loading(_is_loading);
    q_engine = quotation_engine;
    // As in load_data, the tab counts as unfilled until the last line has been restored.
    m_filled_engine = nullptr;
    {
        const RepaintPause pause(this);
        const HiddenForScope a(section_a->grid_widget), b(section_b->grid_widget), c(section_c->grid_widget);
        const DeferredScope deferred(*this);
        GridTableSection *sections[3] = {section_a, section_b, section_c};
        for (size_t i = 0; i < 3; ++i) {
            sections[i]->clear_all_rows();
            for (const CostLine &line : record.sections[i].lines)
                add_line(*sections[i], line);
            sections[i]->spin_imprev->setValue(record.sections[i].contingency);
        }
        spin_utilidad->setValue(record.margin);
    }
    update_tab_order();
    _recalculate_totals();
    // Remembering the engine and the results makes a following load_data with equal quantities
    // keep the restored lines instead of planning new ones.
    m_filled_engine = quotation_engine;
    m_filled_results = record.results;
}

// Leaves the rows in place and drops only the memory of them: the next load_data replaces all
// sections, and until then estimate_record returns nothing.
void InternalCostsTab::forget_fill()
{
    m_filled_engine = nullptr;
    m_filled_results = Json();
}

// During a bulk build this would run again for each row, so it waits; load_data and
// restore_estimate set the order themselves at the end.
void InternalCostsTab::rows_changed()
{
    if (m_deferred == 0)
        update_tab_order();
}

void InternalCostsTab::update_tab_order()
{
    std::vector<QWidget *> chain;
    // Rows may lack a widget, and labels take no focus; both are left out so that the chain links
    // only fields the keyboard can reach.
    auto push = [&chain](QWidget *w) {
        if (w && w->focusPolicy() != Qt::NoFocus)
            chain.push_back(w);
    };
    for (GridTableSection *s : {section_a, section_b, section_c}) {
        push(s->add_button());
        // In the order of the grid's columns.
        for (const RowPtr &row : s->rows_data) {
            // Labour rows show the days before the description, the other sections the description
            // before the unit.
            QWidget *third = s->is_labor() ? row->und.data() : row->desc.data();
            QWidget *fourth = s->is_labor() ? row->desc.data() : row->und.data();
            for (QWidget *w : {static_cast<QWidget *>(row->chk), static_cast<QWidget *>(row->cant), third, fourth,
                               static_cast<QWidget *>(row->p_unit)})
                push(w);
        }
        push(s->spin_imprev);
    }
    push(spin_utilidad);
    push(btn_save_budget);
    // Each call links one neighbour pair: for x, y, z the calls are (x, y) and (y, z). With fewer
    // than two widgets nothing is linked.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// ---- catalogue refresh ---------------------------------------------------

void InternalCostsTab::refresh_prices_from_catalog(const Json &rename_map)
{
    if (!q_engine)
        return;
    const Json renames = rename_map.is_object() ? rename_map : Json::object();
    // The region's symbol, as the tab shows it from the start: the settings'
    // "currencySymbol" ("S/." by default) is another spelling of the same money.
    update_currency(AppCountryManager::get_config_for(AppCountryManager::get_current_country()).currency);
    {
        const RepaintPause pause(this);
        for (GridTableSection *s : {section_a, section_b, section_c}) {
            // The loop runs over a copy of the list, so a change to rows_data during a refresh
            // cannot invalidate it.
            const std::vector<RowPtr> rows = s->rows_data;
            for (const RowPtr &row : rows)
                refresh_line(*s, *row, renames);
        }
    }
    _recalculate_totals();
}

// Applies a rename, lists the catalogue again and takes over the stored price for one line.
// Free-name rows only get the rename and the price; picker rows also get a new list and the board
// rule.
void InternalCostsTab::refresh_line(GridTableSection &section, RowWidgets &row, const Json &rename_map)
{
    const PriceManager &store = q_engine->price_manager;
    QString current_name;
    // Read first, because listing and selecting below may change the price field, and this value
    // is the fallback at the end.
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
        // A picker that holds no catalogue item has nothing to rename or price, so the line is
        // left alone.
        if (held.isEmpty())
            return;
        // One step: a line of A renamed to B does not go on to C.
        current_name = renamed(rename_map, held);
        const auto category = store.find(std::string(PREFIX_TYPE) + current_name.toStdString());
        const QString filter =
            category && category->is_string() ? QString::fromStdString(category->get<std::string>()) : QString();
        // The list has to be rebuilt before the selection, as a renamed item is found only in the
        // new list. Its filter is the item's stored category, or empty text if the store has none.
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
    // Without an engine there is no store to search or register in, so the form is not opened.
    if (!q_engine)
        return std::nullopt;
    InsumoFormDialog form(currency_sym, this, &q_engine->price_manager, allowed_categories);
    if (run_form(form) != QDialog::Accepted)
        return std::nullopt;
    Json data = form.get_data();
    const QString name = text_value(data, "nombre");
    // get_data trims the name, so one made only of spaces also ends here, without a message, as if
    // cancelled.
    if (name.isEmpty())
        return std::nullopt;
    if (is_reserved_key(name)) {
        m_prompts->warning(this, QStringLiteral("Atención"), QString::fromUtf8(RESERVED_NAME_WARNING));
        return std::nullopt;
    }
    return data;
}

// Registers the supply and saves the store at once. The callers build their row from the same data
// object afterwards.
void InternalCostsTab::_register_new_insumo_from_data(Json &data)
{
    if (!q_engine)
        return;
    register_supply(q_engine->price_manager, data);
    report_store_save(q_engine->price_manager.save_prices());
}

namespace {

// A missing or unreadable price counts as 0 rather than stopping the new line.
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
    // Registration comes before the row, so the name is already in the catalogue when the row's
    // picker is built.
    _register_new_insumo_from_data(*data);
    const QString tipo = text_value(*data, "tipo");
    // A board added by hand carries its type but no theoretical area, as no piece stands behind
    // it. It is given no fill_item either, so a later fill with the same engine keeps it as the
    // user's line.
    auto metadata = std::make_shared<Json>(Json::object());
    if (tipo == QLatin1String(CATEGORY_TABLERO))
        (*metadata)["type"] = CATEGORY_TABLERO;
    section_a->add_row(text_value(*data, "nombre"), 1.0, material_row_unit(*data), price_of(*data), q_engine, false,
                       tipo, metadata);
    // Lists the catalogue again for the existing picker rows too, so they can offer the new
    // supply, and recalculates the totals.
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

// Shared by services and labour, which differ only in the section and in the unit text. The last
// argument makes the name free text instead of a catalogue pick; a cancelled form or a refused
// name adds no row.
void InternalCostsTab::add_free_supply(GridTableSection &section, const QString &und)
{
    std::optional<Json> data = ask_supply({QString::fromLatin1(CATEGORY_SERVICIO)});
    if (!data)
        return;
    _register_new_insumo_from_data(*data);
    section.add_row(text_value(*data, "nombre"), 1.0, und, price_of(*data), q_engine, true);
}
