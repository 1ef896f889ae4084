#pragma once
// One cost section of the internal estimate: a header with the add button, a
// spreadsheet-like grid of cost lines (every cell a widget of one
// QGridLayout, grid row 0 the column headers) and a footer with the net
// subtotal, the contingency percentage and the section total.
//
// Split: grid_table_section.cpp (frame, currency, sums), grid_table_rows.cpp
// (adding a line and its handlers), grid_table_layout.cpp (removal,
// re-layout, striping).
#include "base/core/json.h"
#include "base/pricing/catalog_listing.h"
#include "base/pricing/cost_estimate.h"
#include "base/core/result.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class InternalCostsTab;
class NoScrollComboBox;
class NoScrollDoubleSpinBox;
class QGridLayout;
class QPushButton;
class QVBoxLayout;
class QuotationEngine;

// The cells and data of one cost line. The widgets belong to the section's
// grid; the record only points at them, and a pointer turns null once its
// widget is gone.
struct RowWidgets
{
    QPointer<QCheckBox> chk;
    QPointer<QWidget> desc; // NoScrollComboBox (catalogue line) or QLineEdit (free line)
    QPointer<NoScrollDoubleSpinBox> cant;
    QPointer<QWidget> und; // days box (labour), else QLabel or QLineEdit
    QPointer<NoScrollDoubleSpinBox> p_unit;
    QPointer<QLabel> sub;
    std::shared_ptr<Json> metadata; // the caller's map, shared; never null

    // What the line's handlers are bound to.
    QuotationEngine *q_engine = nullptr;
    // The category its picker was first listed with (none: every item).
    QString filter_type;
    // The engine item a line of the fill was made for; empty for the user's
    // own lines (added by hand, or the fill's fixed services and labour).
    QString fill_item;

    // The item and sheet format the program last computed a board line's
    // sheets for; a typed quantity stays until either changes.
    struct SheetBasis
    {
        QString key;
        SheetFormat format;
    };
    std::optional<SheetBasis> sheet_basis;

    int grid_row = 0; // where the widgets sit
    int stripe = -1; // the stripe the cells were last styled for

    NoScrollComboBox *picker() const;
    QLineEdit *name_edit() const;
    NoScrollDoubleSpinBox *days() const; // labour lines only
    // An engine board line: "type" "Tablero" and an "m2_teorico".
    std::optional<double> board_m2() const;
};
using RowPtr = std::shared_ptr<RowWidgets>;

class GridTableSection : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GridTableSection)

public:
    // `main_tab` is also the parent widget; `section_type` "labor" gives the
    // labour columns (quantity, days, description), anything else the
    // materials columns (quantity, item, unit).
    GridTableSection(const QString &title, const QString &description, const QString &btn_text,
                     const QString &placeholder_text, std::function<void()> add_callback,
                     const QString &currency_sym = QStringLiteral("S/."), InternalCostsTab *main_tab = nullptr,
                     const QString &section_type = QStringLiteral("material"));

    QPointer<InternalCostsTab> main_tab;
    QString currency_sym;
    QString section_type;
    QString description;
    QString placeholder_text;
    std::function<void()> add_callback;
    std::vector<RowPtr> rows_data;

    QVBoxLayout *main_layout = nullptr;
    QWidget *grid_widget = nullptr;
    QGridLayout *grid_layout = nullptr;
    QLabel *lbl_subtotal = nullptr;
    NoScrollDoubleSpinBox *spin_imprev = nullptr;
    QLabel *lbl_imprev_cost = nullptr;
    QLabel *lbl_total_seccion = nullptr;

    bool is_labor() const { return section_type == QLatin1String("labor"); }

    void update_currency(const QString &new_sym);

    // Appends one line. A catalogue line (`is_editable_name` false) picks
    // `item_name` from the engine's store, narrowed to `filter_type` when it
    // is not empty; a free line shows `item_name` in a text box. In the
    // labour section `und` is the number of days.
    void add_row(const QString &item_name, double cant, const QString &und, double p_unit,
                 QuotationEngine *q_engine = nullptr, bool is_editable_name = false,
                 const QString &filter_type = QString(), std::shared_ptr<Json> row_metadata = nullptr);

    void remove_selected_rows();
    // Ignores a record that is not one of this section's.
    void remove_row_at(const RowPtr &row_widgets);
    void clear_all_rows();

    double get_section_subtotal() const;
    double get_section_total_with_imprevistos() const;

    // Refills a catalogue line's picker from the store (signals blocked; the
    // first entry, if any, becomes current).
    void list_catalogue(RowWidgets &row, const QString &filter_type);
    // Makes the entry of `key` current (unblocked, so a change runs the
    // line's pick handling), or appends the line's own entry for it
    // (blocked). Returns whether the listing holds the key.
    bool select_item(RowWidgets &row, const QString &key);
    // Sets a line's price box and subtotal label without running its handlers.
    void set_row_price(RowWidgets &row, double price);
    // Shows the line's subtotal of its boxes' values; recalculates nothing.
    void show_row_subtotal(RowWidgets &row);
    // Recomputes an engine board line's sheets for `key` when the line moved
    // to another item or the item's sheet format changed since its quantity
    // was last set; a typed quantity stays otherwise. True when it set the
    // quantity (the subtotal label is left to the caller).
    bool apply_board_rule(RowWidgets &row, const QString &key);

    QPushButton *add_button() const { return m_btn_add; }

private:
    static QString grid_style_sheet();
    void _build_ui(const QString &title, const QString &btn_text);
    QWidget *build_header(const QString &title, const QString &btn_text);
    QWidget *build_footer();
    void _delete_row_widgets(const RowPtr &row_widgets);
    void _reposition_all_rows();
    void _style_stripes();
    void remove_rows(const std::vector<RowPtr> &rows);
    void place_row(RowWidgets &row, int grid_row);
    void connect_row(const RowPtr &row);

    // The line handlers, bound to their record.
    void update_row_subtotal(RowWidgets &row);
    void on_combo_changed(RowWidgets &row, int idx);
    void save_price_catalog(RowWidgets &row);

    std::shared_ptr<const CatalogListing> listing_for(const QuotationEngine &engine, const QString &filter_type);

    QPushButton *m_btn_add = nullptr;
    std::map<QString, std::shared_ptr<const CatalogListing>> m_listings;
};
