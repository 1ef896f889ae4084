/*
 * Builds the quotation page, an action bar above the internal estimate and the commercial
 * proposal, and carries the estimate's cost into the proposal. load_data() supplies the engine,
 * pieces and client data while this page's own signals are blocked, so loading is not reported
 * outside as a change. Each cost is applied at once, either as a loaded amount or as a user's
 * change, depending on flags that hold only while the work that emits it is running. The catalogue
 * can be opened only once an engine has been loaded. Many of the other methods pass straight
 * through to one of the tabs.
 */
#include "gui/quotation/quotation_phase.h"

#include "base/pricing/quotation_engine.h"
#include "base/proposal/proposal_model.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/import_module_dialog.h"
#include "gui/quotation/internal_costs_tab.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

enum class Look { Secondary, Primary, Danger };

// Each style fills its placeholders in a single arg() call, so inserted text is not searched for
// further markers. `font` is itself a finished piece of style that goes in as one argument.
QString button_style(Look look)
{
    const QString font = QStringLiteral("font-weight: bold; font-family: %1;").arg(QString(APP_FONT_PRIMARY));
    switch (look) {
    case Look::Secondary:
        return QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; padding: 0px 16px; "
                              "border-radius: 6px; %4 } QPushButton:hover { background-color: %5; border-color: %6; "
                              "color: %7; } QPushButton:pressed { background-color: %8; }")
            .arg(QString(C_SURFACE_BG), QString(C_TEXT_DARK), QString(C_BORDER_DARK), font, QString(C_SURFACE_ALT),
                 QString(C_TEXT_SECONDARY), QString(C_TEXT_PRIMARY), QString(C_BORDER));
    case Look::Primary:
        return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; padding: 0px 16px; "
                              "border-radius: 6px; %3 } QPushButton:hover { background-color: %4; } "
                              "QPushButton:pressed { background-color: %5; }")
            .arg(QString(C_TEXT_PRIMARY), QString(C_BLANCO), font, QString(C_TEXT_SECONDARY), QString(C_BLACK));
    // %1 appears three times, so the one error colour serves the text, the dashed border and the
    // solid border on hover.
    case Look::Danger:
        return QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px dashed %1; "
                              "padding: 0px 16px; border-radius: 6px; %2 font-size: %3; } "
                              "QPushButton:hover { background-color: %4; border: 1px solid %1; } "
                              "QPushButton:pressed { background-color: %5; }")
            .arg(QString(C_ERROR), font, METRICS.FONT_SIZE_BODY, QString(C_SURFACE_ALT), QString(C_SURFACE_HOVER));
    }
    // Reached only by a value outside the enum, since every Look returns from its own case.
    return QString();
}

QPushButton *action_button(const QString &text, Look look, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    b->setStyleSheet(button_style(look));
    return b;
}

} // namespace

// The child widgets are deleted later, by ~QWidget, when the members of this class are already
// gone. Blocking the tabs here, while they still exist, keeps a signal sent during their teardown
// from running the cost lambda of init_ui() or reaching listeners of this page.
QuotationPhase::~QuotationPhase()
{
    blockSignals(true);
    tab_interna->blockSignals(true);
    tab_externa->blockSignals(true);
}

// Both dialogs run through replaceable callables that default to exec(). A replacement has to
// return a QDialog result code, because the callers compare it with QDialog::Accepted.
QuotationPhase::QuotationPhase(QWidget *parent)
    : QWidget(parent), run_catalog([](CatalogDialog &dialog) { return dialog.exec(); }),
      run_import([](ImportModuleDialog &dialog) { return dialog.exec(); }), m_prompts(&default_prompts())
{
    init_ui();
}

void QuotationPhase::init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("QuotActionBar"));
    // The object name limits the rule to the bar itself; a plain QFrame selector would also match
    // frames placed inside it.
    bar->setStyleSheet(QStringLiteral("QFrame#QuotActionBar { background-color: %1; border-bottom: 1px solid %2; }")
                           .arg(QString(C_SURFACE_BG), QString(C_BORDER)));
    auto *bar_lay = new QHBoxLayout(bar);
    const int vertical = int(METRICS.MARGIN_BASE * 0.6);
    bar_lay->setContentsMargins(METRICS.MARGIN_BASE, vertical, METRICS.MARGIN_BASE, vertical);
    btn_home = action_button(QStringLiteral("❮❮  Volver a Tabla"), Look::Secondary, bar);
    btn_back = action_button(QStringLiteral("❮  Volver a Planos"), Look::Secondary, bar);
    btn_catalog = action_button(QStringLiteral("Gestionar Catálogo"), Look::Primary, bar);
    btn_del_sel = action_button(QStringLiteral("Eliminar Seleccionados"), Look::Danger, bar);
    connect(btn_home, &QPushButton::clicked, this, &QuotationPhase::sig_go_home);
    connect(btn_back, &QPushButton::clicked, this, &QuotationPhase::sig_go_back);
    connect(btn_catalog, &QPushButton::clicked, this, &QuotationPhase::_open_catalog);
    connect(btn_del_sel, &QPushButton::clicked, this, &QuotationPhase::_eliminar_seleccionados);
    bar_lay->addWidget(btn_home);
    bar_lay->addWidget(btn_back);
    bar_lay->addStretch();
    bar_lay->addWidget(btn_del_sel);
    bar_lay->addSpacing(10);
    bar_lay->addWidget(btn_catalog);
    layout->addWidget(bar);

    tabs = new QTabWidget(this);
    tabs->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: none; background: %1; } QTabWidget::tab-bar { alignment: center; } "
                       "QTabBar::tab { background: transparent; color: %2; padding: 0px 25px; margin-right: 8px; "
                       "height: %3px; font-weight: bold; font-size: %4; font-family: %5; "
                       "border-bottom: 2px solid transparent; } QTabBar::tab:hover { color: %6; } "
                       "QTabBar::tab:selected { color: %7; border-bottom: 2px solid %7; }")
            .arg(QString(C_SURFACE_ALT), QString(C_TEXT_MUTED), QString::number(METRICS.HEADER_HEIGHT),
                 METRICS.FONT_SIZE_BODY, QString(APP_FONT_PRIMARY), QString(C_TEXT_SECONDARY),
                 QString(C_TEXT_PRIMARY)));
    // Both tabs are created without a parent and become owned by the tab widget through addTab()
    // below.
    tab_interna = new InternalCostsTab;
    tab_externa = new CommercialProposalTab;
    connect(tab_externa, &CommercialProposalTab::sig_generate_pdf, this, &QuotationPhase::sig_generate_pdf);
    // A total of the estimate's loading may leave an amount restored from the project as it is.
    connect(
        tab_interna, &InternalCostsTab::sig_budget_updated, tab_externa,
        [this](double cost) {
            // The flags are read at the moment the cost is emitted, which is why the connection is
            // direct: a queued call would run after they had been cleared and treat a loaded total
            // as a user's change.
            if (tab_interna->_is_loading || m_refreshing_unchanged_catalog)
                tab_externa->update_loaded_internal_cost(cost);
            else
                tab_externa->update_internal_cost(cost);
        },
        Qt::DirectConnection);
    connect(tab_interna, &InternalCostsTab::sig_data_changed, this, &QuotationPhase::sig_data_changed);
    connect(tab_externa, &CommercialProposalTab::sig_data_changed, this, &QuotationPhase::sig_data_changed);
    // The estimate has to stay at index 0, because _on_tab_changed() recognises it by that number.
    tabs->addTab(tab_interna, QStringLiteral("Costos Internos (Producción)"));
    tabs->addTab(tab_externa, QStringLiteral("Propuesta Comercial (Cliente)"));
    // Connected after the tabs are added, so the currentChanged sent for the first one is not
    // handled. The two buttons start visible, which already fits the estimate at index 0.
    connect(tabs, &QTabWidget::currentChanged, this, &QuotationPhase::_on_tab_changed);
    layout->addWidget(tabs);
}

// Null is resolved once here and the result is handed on, so the page, its dialogs and both tabs
// share the same prompts object. It is not copied and must outlive them.
void QuotationPhase::set_prompts(Prompts *prompts)
{
    m_prompts = prompts ? prompts : &default_prompts();
    tab_interna->set_prompts(m_prompts);
    tab_externa->set_prompts(m_prompts);
}

void QuotationPhase::show_internal_costs()
{
    tabs->setCurrentWidget(tab_interna);
}

void QuotationPhase::show_proposal()
{
    tabs->setCurrentWidget(tab_externa);
}

bool QuotationPhase::showing_proposal() const
{
    return tabs->currentWidget() == tab_externa;
}

void QuotationPhase::request_proposal_pdf()
{
    tab_externa->model->requestPdfGeneration();
}

void QuotationPhase::issue_proposal_number()
{
    tab_externa->model->issue_number();
}

void QuotationPhase::start_new_proposal()
{
    tab_externa->start_new_proposal();
}

Json QuotationPhase::proposal_record() const
{
    return tab_externa->proposal_record();
}

void QuotationPhase::restore_proposal(const Json &record)
{
    tab_externa->restore_proposal(record);
}

void QuotationPhase::release_restored_amount()
{
    tab_externa->release_restored_amount();
}

std::optional<CostRecord> QuotationPhase::estimate_record() const
{
    return tab_interna->estimate_record();
}

// The engine goes only to the estimate: q_engine, which _open_catalog() depends on, is set by
// load_data(). This page's signals are not blocked here as they are during load_data().
void QuotationPhase::restore_estimate(QuotationEngine *quotation_engine, const CostRecord &record)
{
    tab_interna->restore_estimate(quotation_engine, record);
}

void QuotationPhase::forget_estimate()
{
    tab_interna->forget_fill();
}

bool QuotationPhase::has_proposal_view() const
{
    return tab_externa->has_view();
}

bool QuotationPhase::press_proposal_button(const QString &object_name)
{
    return tab_externa->press_view_button(object_name);
}

bool QuotationPhase::type_into_proposal_field(const QString &object_name, const QString &text)
{
    return tab_externa->type_into_view_field(object_name, text);
}

std::optional<QString> QuotationPhase::proposal_field_text(const QString &object_name) const
{
    return tab_externa->view_field_text(object_name);
}

int QuotationPhase::bank_account_count() const
{
    return tab_externa->bank_account_count();
}

// Both buttons act on the estimate's lines, so they are hidden as soon as any tab other than index
// 0 is shown.
void QuotationPhase::_on_tab_changed(int index)
{
    const bool internal = index == 0;
    btn_del_sel->setVisible(internal);
    btn_catalog->setVisible(internal);
}

// One click covers all three sections, so rows selected in different sections go together.
void QuotationPhase::_eliminar_seleccionados()
{
    for (GridTableSection *section : {tab_interna->section_a, tab_interna->section_b, tab_interna->section_c}) {
        if (section)
            section->remove_selected_rows();
    }
}

// Runs the catalogue on the engine's own price store and then refreshes the estimate's lines,
// whether or not the dialog was accepted. Without an engine there is no store to edit and nothing
// happens.
void QuotationPhase::_open_catalog()
{
    if (!q_engine)
        return;
    // The dialog holds a pointer into the engine, so the engine must stay alive until the dialog
    // is done.
    auto *dialog = new CatalogDialog(&q_engine->price_manager, this, m_prompts);
    const int result = run_catalog(*dialog);
    // Copied out before the dialog is deleted. An absent map becomes an empty object, meaning that
    // no item was renamed; renaming "A" to "B" would give {"A": "B"}.
    m_last_rename_map = dialog->rename_map.value_or(Json::object());
    // A dialog closed without saving left the store as it was: its refresh is no
    // change of the estimate by the user.
    m_refreshing_unchanged_catalog = result != QDialog::Accepted;
    // Costs emitted during this call reach the lambda in init_ui() while the flag is still set:
    // after an accepted dialog they go to update_internal_cost(), after any other result to
    // update_loaded_internal_cost(). The flag is cleared straight afterwards so that later edits
    // count as the user's.
    tab_interna->refresh_prices_from_catalog(m_last_rename_map);
    m_refreshing_unchanged_catalog = false;
    // The page is the dialog's parent, so without this each opening would leave another dialog in
    // memory until the page itself is destroyed.
    dialog->deleteLater();
}

void QuotationPhase::_open_import_dialog()
{
    auto *dialog = new ImportModuleDialog(this, m_prompts);
    const int result = run_import(*dialog);
    // The model is called only for an accepted dialog with a non-empty array, so a cancelled or
    // empty choice leaves the proposal as it was.
    if (result == QDialog::Accepted && dialog->selected_modules.is_array() && !dialog->selected_modules.empty())
        tab_externa->model->import_saved_modules(dialog->selected_modules);
    dialog->deleteLater();
}

// May be called again for another project. A null client_data is passed on as an empty object, and
// a null engine is stored as it is, which makes _open_catalog() do nothing.
void QuotationPhase::load_data(QuotationEngine *quotation_engine, const PiezaList &piezas, const Json *client_data)
{
    q_engine = quotation_engine;
    m_piece_count = piezas.size();
    {
        // Blocks only what this page emits. The tabs still signal each other, so a cost published
        // during loading reaches the proposal while sig_data_changed stops here. The inner braces
        // end the block before the import connection is renewed.
        const QSignalBlocker blocker(this);
        // The estimate loads first, so a cost it publishes has arrived in the proposal before the
        // client data is loaded.
        tab_interna->load_data(quotation_engine, piezas);
        tab_externa->load_data(client_data ? *client_data : Json::object());
    }
    // Dropping the previous connection keeps repeated loads from stacking up, which would open the
    // import dialog several times for one request. On the first load there is nothing to drop and
    // the call has no effect. The new connection uses the model the tab holds after loading.
    disconnect(m_import_connection);
    m_import_connection =
        connect(tab_externa->model, &ProposalModel::sig_open_import_dialog, this, &QuotationPhase::_open_import_dialog);
}
