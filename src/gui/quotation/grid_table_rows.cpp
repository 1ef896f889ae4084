// Adding a cost line, listing the catalogue into its picker, and the line's
// three handlers (subtotal, catalogue pick, price write-back).
#include "gui/quotation/grid_table_section.h"

#include "base/core/numbers.h"
#include "base/pricing/quotation_engine.h"
#include "base/theme/theme.h"
#include "gui/quotation/catalog_picker.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"

#include <QGridLayout>
#include <QSignalBlocker>

namespace {

// The unit price box takes its limit from MAX_UNIT_PRICE instead. A spin box clamps what it is
// given, so a quantity of 2000000 would be held, and added up, as 999999.99.
constexpr double kMaxQuantity = 999999.99;
constexpr double kMaxDays = 9999.99;

// A null picker and a picker with some other model both come back as nullptr, so callers need a
// single check.
CatalogPickerModel *picker_model(const NoScrollComboBox *picker)
{
    return picker ? qobject_cast<CatalogPickerModel *>(picker->model()) : nullptr;
}

NoScrollDoubleSpinBox *number_box(QWidget *parent, bool clean_zeros, double maximum, double value,
                                  Qt::Alignment alignment)
{
    auto *box = new NoScrollDoubleSpinBox(clean_zeros, parent);
    // The range has to come before the value: a QDoubleSpinBox starts with 0 to 99.99, and a price
    // of 150 set first would be cut to 99.99.
    box->setRange(0.0, maximum);
    box->setValue(value);
    box->setDecimals(2);
    box->setAlignment(alignment);
    box->setMinimumHeight(METRICS.INPUT_HEIGHT);
    // The grid's style gives the buttons no size; without them the style's
    // arrow images are not drawn either.
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

// The days of a labour line: the unit text read with a decimal point, 1 day otherwise.
double days_of(const QString &und)
{
    return numbers::parse_float(und).value_or(1.0);
}

NoScrollComboBox *new_picker(QWidget *parent)
{
    auto *picker = new CatalogPicker(parent);
    picker->setMinimumHeight(METRICS.INPUT_HEIGHT);
    return picker;
}

// True when every box the line's subtotal reads still exists.
bool subtotal_readable(const RowWidgets &row, bool labor)
{
    // The record's pointers turn null when their widgets go, so handlers ask here before reading.
    // The days box counts only for labour, because a materials line has a label or text box there
    // and days() is null.
    return row.cant && row.p_unit && row.sub && (!labor || row.days());
}

} // namespace

// Lines with the same filter share one listing per section instead of each building its own. The
// cached one is replaced when the engine's store is another object or its revision has moved on; a
// holder of the old pointer keeps the old listing alive.
std::shared_ptr<const CatalogListing> GridTableSection::listing_for(const QuotationEngine &engine,
                                                                    const QString &filter_type)
{
    const PriceManager &store = engine.price_manager;
    auto &cached = m_listings[filter_type];
    if (!cached || cached->store() != &store || cached->revision() != store.revision())
        cached = std::make_shared<const CatalogListing>(store, filter_type);
    return cached;
}

void GridTableSection::list_catalogue(RowWidgets &row, const QString &filter_type)
{
    CatalogPickerModel *model = picker_model(row.picker());
    if (!model)
        return;
    // Refilling can move the current index, and without the blocker on_combo_changed would then
    // overwrite the line's price with that of whichever entry became current.
    const QSignalBlocker blocker(row.picker());
    model->set_listing(row.q_engine ? listing_for(*row.q_engine, filter_type) : nullptr);
}

bool GridTableSection::select_item(RowWidgets &row, const QString &key)
{
    NoScrollComboBox *picker = row.picker();
    CatalogPickerModel *model = picker_model(picker);
    if (!model)
        return false;
    const int idx = model->row_of(key);
    if (idx >= 0) {
        // On a connected line this runs on_combo_changed, which replaces the price and may reset a
        // board line's quantity. If the entry is already current, Qt emits nothing and the line
        // stays as it is.
        picker->setCurrentIndex(idx);
        return true;
    }
    if (!picker) // the pick handling took the line away
        return false;
    // Blocked so that showing a key the listing lacks leaves the line's price and quantity alone.
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(model->append_own_entry(key));
    return false;
}

void GridTableSection::add_row(const QString &item_name, double cant, const QString &und, double p_unit,
                               QuotationEngine *q_engine, bool is_editable_name, const QString &filter_type,
                               std::shared_ptr<Json> row_metadata)
{
    auto row = std::make_shared<RowWidgets>();
    row->q_engine = q_engine;
    row->filter_type = filter_type;
    // A non-empty object stays shared with the caller, so a change on either side is seen by both.
    // Null, a non-object or an empty object is replaced by a fresh empty object.
    row->metadata = row_metadata && row_metadata->is_object() && !row_metadata->empty()
        ? std::move(row_metadata)
        : std::make_shared<Json>(Json::object());

    row->chk = new QCheckBox(grid_widget);
    if (is_editable_name) {
        auto *edit = new QLineEdit(item_name, grid_widget);
        edit->setPlaceholderText(placeholder_text);
        edit->setMinimumHeight(METRICS.INPUT_HEIGHT);
        row->desc = edit;
    } else {
        row->desc = new_picker(grid_widget);
        if (q_engine) {
            list_catalogue(*row, filter_type);
            // The line's signals are not connected yet, so this selection cannot replace the price
            // passed in by the caller.
            select_item(*row, item_name);
        }
    }
    row->cant = number_box(grid_widget, true, kMaxQuantity, cant, Qt::AlignCenter);
    if (is_labor()) {
        row->und = number_box(grid_widget, true, kMaxDays, days_of(und), Qt::AlignCenter);
    } else if (is_editable_name) {
        auto *edit = new QLineEdit(und, grid_widget);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(60);
        edit->setMinimumHeight(METRICS.INPUT_HEIGHT);
        row->und = edit;
    } else {
        auto *label = new QLabel(und, grid_widget);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(METRICS.INPUT_HEIGHT);
        row->und = label;
    }
    row->p_unit = number_box(grid_widget, false, MAX_UNIT_PRICE, p_unit, Qt::AlignRight | Qt::AlignVCenter);
    // From the boxes, which hold the values within their ranges and decimals,
    // so the label shows what the section adds.
    const double days = is_labor() ? row->days()->value() : 1.0;
    row->sub =
        new QLabel(amount_text(line_subtotal(row->cant->value(), days, row->p_unit->value(), is_labor())), grid_widget);
    row->sub->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The quantity passed in is taken as already right for this item and format. Recording them as
    // the basis keeps apply_board_rule from recomputing it until one of the two changes.
    if (const auto m2 = row->board_m2(); m2 && q_engine)
        row->sheet_basis =
            RowWidgets::SheetBasis{item_name, board_sheet_format(q_engine->price_manager, item_name.toStdString())};

    rows_data.push_back(row);
    // Grid row 0 holds the column headers, so the size after the push is the line's grid row: the
    // first line goes to row 1.
    place_row(*row, int(rows_data.size()));
    connect_row(row);
    _style_stripes();
    if (main_tab) {
        main_tab->rows_changed();
        main_tab->_recalculate_totals();
    }
}

// Each lambda holds the shared record, so it outlives its removal from rows_data for as long as a
// connection exists. That is why the handlers test the widget pointers instead of assuming a
// complete line.
void GridTableSection::connect_row(const RowPtr &row)
{
    auto subtotal = [this, row] { update_row_subtotal(*row); };
    connect(row->cant, &QDoubleSpinBox::valueChanged, this, subtotal);
    connect(row->p_unit, &QDoubleSpinBox::valueChanged, this, subtotal);
    if (NoScrollDoubleSpinBox *days = is_labor() ? row->days() : nullptr)
        connect(days, &QDoubleSpinBox::valueChanged, this, subtotal);
    if (NoScrollComboBox *picker = row->picker())
        connect(picker, &QComboBox::currentIndexChanged, this, [this, row](int idx) { on_combo_changed(*row, idx); });
    // editingFinished comes from the user leaving the box or pressing Enter, not from setValue, so
    // prices set by the program are not written back to the store.
    connect(row->p_unit, &QAbstractSpinBox::editingFinished, this, [this, row] { save_price_catalog(*row); });
}

void GridTableSection::show_row_subtotal(RowWidgets &row)
{
    if (!subtotal_readable(row, is_labor()))
        return;
    const double days = is_labor() ? row.days()->value() : 1.0;
    row.sub->setText(amount_text(line_subtotal(row.cant->value(), days, row.p_unit->value(), is_labor())));
}

void GridTableSection::update_row_subtotal(RowWidgets &row)
{
    if (!subtotal_readable(row, is_labor()))
        return;
    show_row_subtotal(row);
    if (main_tab)
        main_tab->_recalculate_totals();
}

// The section and tab totals are not touched, so a caller that changes prices this way must have
// them recalculated afterwards.
void GridTableSection::set_row_price(RowWidgets &row, double price)
{
    if (!subtotal_readable(row, is_labor()))
        return;
    {
        const QSignalBlocker blocker(row.p_unit);
        row.p_unit->setValue(price);
    }
    show_row_subtotal(row);
}

bool GridTableSection::apply_board_rule(RowWidgets &row, const QString &key)
{
    const auto m2 = row.board_m2();
    if (!m2 || !row.q_engine || !row.cant)
        return false;
    const SheetFormat format = board_sheet_format(row.q_engine->price_manager, key.toStdString());
    // Say 5 sheets were computed for item A and the user typed 7: picking A again with the same
    // format stops here and 7 stays. Another item, a changed format or a missing basis goes on to
    // recompute.
    if (row.sheet_basis && row.sheet_basis->key == key && row.sheet_basis->format == format)
        return false;
    {
        const QSignalBlocker blocker(row.cant);
        row.cant->setValue(board_sheet_quantity(*m2, format));
    }
    row.sheet_basis = RowWidgets::SheetBasis{key, format};
    return true;
}

// Price and quantity are both set with signals blocked and the subtotal is updated once at the
// end, so the totals never see the new price with the old quantity.
void GridTableSection::on_combo_changed(RowWidgets &row, int idx)
{
    const QString real_key = picker_model(row.picker()) ? picker_model(row.picker())->key_at(idx) : QString();
    if (real_key.isEmpty() || !row.q_engine || !row.p_unit)
        return;
    {
        const QSignalBlocker blocker(row.p_unit);
        row.p_unit->setValue(item_price(row.q_engine->price_manager, real_key.toStdString()));
    }
    apply_board_rule(row, real_key);
    update_row_subtotal(row);
}

void GridTableSection::save_price_catalog(RowWidgets &row)
{
    if (!row.q_engine || !row.p_unit)
        return;
    PriceManager &store = row.q_engine->price_manager;
    QString p_name;
    if (const QLineEdit *edit = row.name_edit()) {
        // A free line's name is not looked up in the store first, unlike a catalogue key. If the
        // description widget is gone, neither branch runs and the empty name ends the save below.
        p_name = edit->text().trimmed();
    } else if (const CatalogPickerModel *model = picker_model(row.picker())) {
        p_name = model->key_at(row.picker()->currentIndex());
        // A deleted item must not come back as a price without a category.
        if (!store.contains(p_name.toStdString()))
            return;
    }
    const double p_val = row.p_unit->value();
    // A reserved name would write over another item's category or format.
    if (p_name.isEmpty() || is_reserved_key(p_name) || !(p_val > 0.0))
        return;
    // The nested braces build an object with one member, not an array: name X at 12.5 becomes
    // {"X": 12.5}.
    const VoidResult saved = store.save_prices(Json{{p_name.toStdString(), p_val}});
    if (main_tab)
        main_tab->report_store_save(saved);
}
