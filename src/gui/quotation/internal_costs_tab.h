#pragma once
// The internal production-cost estimate, the first tab of the quotation page:
// three cost sections (materials, services and third parties, labour), the
// profit margin and the master totals. Every change recomputes the whole
// estimate and publishes the final cost through sig_budget_updated;
// sig_data_changed marks the project modified (never while loading).
//
// Split: internal_costs_tab.cpp (page, currency, totals, saving a module,
// store errors), internal_costs_fill.cpp (filling from the engine, the
// catalogue refresh, manual supplies).
#include "base/core/json.h"
#include "base/core/result.h"
#include "base/cutlist/despiece_engine.h"
#include "gui/quotation/insumo_form_dialog.h"

#include <QString>
#include <QWidget>

#include <optional>

class GridTableSection;
class NoScrollDoubleSpinBox;
class Prompts;
class QFrame;
class QLabel;
class QPushButton;
class QuotationEngine;

class InternalCostsTab : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InternalCostsTab)

public:
    explicit InternalCostsTab(QWidget *parent = nullptr);

    // Fills the estimate from the engine's results for `piezas`. The same
    // engine with a piece list equal to that of the last fill keeps the
    // lines as they are and only republishes the cost. No engine: nothing.
    void load_data(QuotationEngine *quotation_engine, const PiezaList &piezas);

    // Brings every line in step with the price store after the catalogue
    // changed: {old item name: new name} of the renamed items (or none).
    void refresh_prices_from_catalog(const Json &rename_map = Json::object());

    void update_currency(const QString &new_sym);
    void _recalculate_totals();
    void _save_budget_capsule();

    void _add_material_manual();
    void _add_servicio_manual();
    void _add_mano_obra_manual();
    // Stores the supply and saves the store; `data` takes its final name.
    void _register_new_insumo_from_data(Json &data);

    // A failed save of the price store shows one box (until a save succeeds
    // again), after the signal that started the save has returned.
    void report_store_save(const VoidResult &saved);

    // Boxes and the name question (the process default when null).
    void set_prompts(Prompts *prompts);
    // How the supply form runs (exec); tests fill it in and answer instead.
    InsumoFormRunner run_form = exec_insumo_form;

    QuotationEngine *q_engine = nullptr;
    QString currency_sym;
    GridTableSection *section_a = nullptr;
    GridTableSection *section_b = nullptr;
    GridTableSection *section_c = nullptr;
    QFrame *footer_master = nullptr;
    QLabel *lbl_utilidad_title = nullptr;
    NoScrollDoubleSpinBox *spin_utilidad = nullptr;
    QPushButton *btn_save_budget = nullptr;
    QLabel *lbl_master_subtotal = nullptr;
    QLabel *lbl_master_mermas = nullptr;
    QLabel *lbl_master_base = nullptr;
    QLabel *lbl_master_utilidad = nullptr;
    QLabel *lbl_master_total = nullptr;
    bool _is_loading = false;
    std::optional<double> _current_base_cost;

signals:
    void sig_budget_updated(double cost);
    void sig_data_changed();

public slots:
    void _on_global_region_changed(const QString &country_code);

private:
    void _build_ui();
    QFrame *build_footer();
    void fill(const PiezaList &piezas);
    void refresh_line(GridTableSection &section, struct RowWidgets &row, const Json &rename_map);
    // Runs the supply form; the confirmed data with a name, or nothing.
    std::optional<Json> ask_supply(const QStringList &allowed_categories);
    // A service or labour line of a new supply, with a free name.
    void add_free_supply(GridTableSection &section, const QString &und);
    void show_store_error(const QString &error);

    Prompts *m_prompts;
    // The pieces (flat form without geometry) and engine of the last completed fill.
    const QuotationEngine *m_filled_engine = nullptr;
    Json m_filled_pieces;
    bool m_store_error_shown = false;
};
