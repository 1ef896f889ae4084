// The page, the currency, the totals, saving the estimate as a module and the
// price store's save errors.
#include "gui/quotation/internal_costs_tab.h"

#include "base/pricing/cost_estimate.h"
#include "base/region/app_country.h"
#include "base/settings/saved_modules_store.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/no_scroll_inputs.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// Each title ends in a space because titled() puts the currency symbol straight after it.
// build_footer() and _recalculate_totals() share these constants, so a label keeps its wording
// from the first zero through every later total.
const char kSubtotal[] = "Subtotal Neto Total: ";
const char kMermas[] = "Total Mermas/Imprevistos: ";
const char kBase[] = "Subtotal de Producción: ";
const char kUtilidad[] = "Utilidad / Ganancia: ";
const char kTotal[] = "COSTO FINAL (Con Utilidad): ";

// fromUtf8 is needed because some titles hold accented letters, as in "Producción". With kTotal
// and the symbol "S/" the text starts "COSTO FINAL (Con Utilidad): S/ " and the amount follows as
// amount_text() formats it.
QString titled(const char *title, const QString &symbol, double amount)
{
    return QString::fromUtf8(title) + symbol + QLatin1Char(' ') + amount_text(amount);
}

} // namespace

// The order matters: _build_ui() passes currency_sym to the sections and footer labels, so the
// symbol is read first. The region signal is connected last because its slot reaches into widgets
// that _build_ui() creates.
InternalCostsTab::InternalCostsTab(QWidget *parent) : QWidget(parent), m_prompts(&default_prompts())
{
    currency_sym = AppCountryManager::get_config_for(AppCountryManager::get_current_country()).currency;
    _build_ui();
    connect(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed, this,
            &InternalCostsTab::_on_global_region_changed);
}

// Keeps a plain pointer, so the object passed in has to outlive its use by this tab. Null restores
// the process default, which leaves m_prompts usable without a check wherever a box is shown.
void InternalCostsTab::set_prompts(Prompts *prompts)
{
    m_prompts = prompts ? prompts : &default_prompts();
}

void InternalCostsTab::_build_ui()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The content follows the width of the viewport. The horizontal bar is switched off, so
    // anything that cannot shrink to that width would be cut off with no way to scroll to it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background: %1;").arg(C_SURFACE_HOVER));

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    // Margins scale with the theme's base, and int() drops the fraction: a base of 15 would give
    // 30 at the sides and bottom and 19 (from 19.5) at the top.
    const int side = 2 * METRICS.MARGIN_BASE;
    layout->setContentsMargins(side, int(1.3 * METRICS.MARGIN_BASE), side, side);
    layout->setSpacing(METRICS.SPACING_BASE);

    auto *heading = new QLabel(QStringLiteral("Resumen de Costos y Materiales"), content);
    // Two arg() calls are needed: the first fills %1 and %2 with strings at once, and the overload
    // that takes several arguments accepts no integer, so the margin for %3 goes in separately.
    heading->setStyleSheet(QStringLiteral("font-size: %1; font-weight: bold; color: %2; margin-bottom: %3px;")
                               .arg(METRICS.FONT_SIZE_TITLE, C_VERDE_OSCURO)
                               .arg(METRICS.MARGIN_BASE));
    // The sections start as children of the tab, but adding them to the layout below makes them
    // children of `content`. Their add buttons call back into this tab through the captured
    // `this`.
    section_a = new GridTableSection(
        QStringLiteral("Materiales Directos"), QStringLiteral("Tableros, enchapes, tapacantos y herrajes principales"),
        QStringLiteral("Añadir Material"), QStringLiteral("Ej: Blanco 18mm"), [this] { _add_material_manual(); },
        currency_sym, this);
    section_b = new GridTableSection(
        QStringLiteral("Servicios y Terceros"),
        QStringLiteral("Cortes especiales, flete, movilidad, instalación externa"), QStringLiteral("Añadir Servicio"),
        QStringLiteral("Ej: Flete de reparto"), [this] { _add_servicio_manual(); }, currency_sym, this);
    section_c = new GridTableSection(
        QStringLiteral("Mano de Obra"), QStringLiteral("Horas hombre, personal de armado, diseñadores"),
        QStringLiteral("Añadir Personal"), QStringLiteral("Ej: Oficial Armador"), [this] { _add_mano_obra_manual(); },
        currency_sym, this, QStringLiteral("labor"));
    // No contingency value may change between this connection and build_footer():
    // _recalculate_totals() reads spin_utilidad and writes the master labels, which are still null
    // until the footer exists.
    for (GridTableSection *s : {section_a, section_b, section_c})
        connect(s->spin_imprev, &QDoubleSpinBox::valueChanged, this, &InternalCostsTab::_recalculate_totals);
    layout->addWidget(heading);
    layout->addWidget(section_a);
    layout->addWidget(section_b);
    layout->addWidget(section_c);
    layout->addWidget(build_footer());
    layout->addStretch();

    // `content` was created without a parent; the scroll area takes ownership of it here, and with
    // it of the sections and the footer.
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

// Builds the margin input and save button on the left and the five master amounts on the right.
// The frame is also kept in footer_master, and the caller only has to place it in a layout.
QFrame *InternalCostsTab::build_footer()
{
    footer_master = new QFrame(this);
    footer_master->setStyleSheet(
        QStringLiteral("QFrame { background: %1; border-radius: 12px; color: %2; }").arg(C_TEXT_PRIMARY, C_BLANCO));
    auto *grid = new QGridLayout(footer_master);
    const int side = int(1.6 * METRICS.MARGIN_BASE);
    const int vertical = int(1.3 * METRICS.MARGIN_BASE);
    grid->setContentsMargins(side, vertical, side, vertical);
    grid->setSpacing(int(1.2 * METRICS.SPACING_BASE));

    lbl_utilidad_title = new QLabel(QStringLiteral("Margen de Utilidad / Ganancia:"), footer_master);
    lbl_utilidad_title->setStyleSheet(
        QStringLiteral("font-size: %1; font-weight: bold; color: %2;").arg(METRICS.FONT_SIZE_TITLE, C_VERDE_CLARO));

    // `false` leaves clean_zeros off, so the percentage keeps its trailing decimal zeros, unlike a
    // box that shortens 12.50 to 12.5.
    spin_utilidad = new NoScrollDoubleSpinBox(false, footer_master);
    spin_utilidad->setRange(0.0, 1000.0);
    spin_utilidad->setValue(0.0);
    spin_utilidad->setSuffix(QStringLiteral("%"));
    spin_utilidad->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin_utilidad->setFixedWidth(100);
    spin_utilidad->setMinimumHeight(METRICS.INPUT_HEIGHT);
    spin_utilidad->setStyleSheet(
        QStringLiteral("QDoubleSpinBox { background: %1; border: 1px solid %2; border-radius: 6px; padding: 0 6px;"
                       " color: %3; font-size: %4; font-weight: bold; font-family: %5; }")
            .arg(C_TEXT_SECONDARY, C_TEXT_DARK, C_BLANCO, METRICS.FONT_SIZE_BODY, APP_FONT_PRIMARY));
    // Connected after the range and starting value are set, because _recalculate_totals() writes
    // to the master labels, and those are created only further down.
    connect(spin_utilidad, &QDoubleSpinBox::valueChanged, this, &InternalCostsTab::_recalculate_totals);

    btn_save_budget = new QPushButton(QStringLiteral("Guardar Presupuesto"), footer_master);
    btn_save_budget->setCursor(Qt::PointingHandCursor);
    btn_save_budget->setMinimumHeight(int(0.8 * METRICS.BUTTON_HEIGHT));
    btn_save_budget->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px dashed %1; padding: 0 8px;"
                       " border-radius: 4px; font-size: %2; }"
                       "QPushButton:hover { background: rgba(119, 166, 126, 10%); border: 1px solid %1; color: %3; }"
                       "QPushButton:pressed { background: rgba(119, 166, 126, 20%); }")
            .arg(C_VERDE_CLARO, METRICS.FONT_SIZE_SMALL, C_BLANCO));
    connect(btn_save_budget, &QPushButton::clicked, this, &InternalCostsTab::_save_budget_capsule);

    const QString amount_style =
        QStringLiteral("font-size: %1; font-weight: normal; color: %2;").arg(METRICS.FONT_SIZE_TITLE, C_VERDE_CLARO);
    // Captures amount_style by reference, which is fine only while the lambda is used inside this
    // function. Each label starts at zero with the current symbol until the first recalculation
    // replaces its text.
    auto amount_label = [this, &amount_style](const char *title) {
        auto *label = new QLabel(titled(title, currency_sym, 0.0), footer_master);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(amount_style);
        return label;
    };
    lbl_master_subtotal = amount_label(kSubtotal);
    lbl_master_mermas = amount_label(kMermas);
    lbl_master_base = amount_label(kBase);
    lbl_master_utilidad = amount_label(kUtilidad);
    lbl_master_total = amount_label(kTotal);
    // setStyleSheet() replaces the sheet given by amount_label() instead of adding to it, so size,
    // weight and colour are all stated again.
    lbl_master_total->setStyleSheet(
        QStringLiteral("font-size: %1; font-weight: bold; color: %2;").arg(METRICS.FONT_SIZE_H1, C_DORADO));

    grid->addWidget(lbl_utilidad_title, 0, 0, Qt::AlignLeft);
    grid->addWidget(spin_utilidad, 1, 0, Qt::AlignLeft);
    grid->addWidget(btn_save_budget, 2, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lbl_master_subtotal, 0, 2);
    grid->addWidget(lbl_master_mermas, 1, 2);
    grid->addWidget(lbl_master_base, 2, 2);
    grid->addWidget(lbl_master_utilidad, 3, 2);
    grid->addWidget(lbl_master_total, 4, 2);
    // Column 1 holds no widget and only keeps a gap of at least 50 pixels between the inputs and
    // the amounts. The stretch factors give the amounts about twice the share of the inputs.
    grid->setColumnMinimumWidth(1, 50);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 2);
    return footer_master;
}

// Uses the code carried by the signal instead of asking for the current country, so the result
// does not depend on when the manager updates its own state.
void InternalCostsTab::_on_global_region_changed(const QString &country_code)
{
    update_currency(AppCountryManager::get_config_for(country_code).currency);
}

// Stores the symbol before recalculating, since _recalculate_totals() reads currency_sym for the
// labels. That call also publishes the cost and, outside loading, emits sig_data_changed, so a
// change of region counts as a change to the project.
void InternalCostsTab::update_currency(const QString &new_sym)
{
    currency_sym = new_sym;
    for (GridTableSection *s : {section_a, section_b, section_c})
        s->update_currency(new_sym);
    _recalculate_totals();
}

// Takes each section's net subtotal and contingency percentage through section_totals(), then
// combines the three results with the profit margin in estimate_totals(). Everything is recomputed
// from the widgets on each call, so no partial sum can go stale.
void InternalCostsTab::_recalculate_totals()
{
    if (m_deferred > 0)
        return; // the fill or restore recalculates once at its end
    const QString &sym = currency_sym;
    // Filled in the order a, b, c by the loop below; estimate_totals() receives them by position,
    // so the loop and that call must keep the same order.
    SectionTotals totals[3];
    int i = 0;
    for (GridTableSection *s : {section_a, section_b, section_c}) {
        SectionTotals &t = totals[i++];
        t = section_totals(s->get_section_subtotal(), s->spin_imprev->value());
        s->lbl_subtotal->setText(QStringLiteral("Subtotal Neto: ") + sym + QLatin1Char(' ') + amount_text(t.subtotal));
        s->lbl_imprev_cost->setText(QLatin1Char('(') + sym + QLatin1Char(' ') + amount_text(t.contingency())
                                    + QLatin1Char(')'));
        s->lbl_total_seccion->setText(QStringLiteral("Total Sección: ") + sym + QLatin1Char(' ')
                                      + amount_text(t.total));
    }
    const EstimateTotals e = estimate_totals(totals[0], totals[1], totals[2], spin_utilidad->value());
    lbl_master_subtotal->setText(titled(kSubtotal, sym, e.subtotal_neto_total));
    lbl_master_mermas->setText(titled(kMermas, sym, e.total_mermas));
    lbl_master_base->setText(titled(kBase, sym, e.subtotal_produccion));
    lbl_master_utilidad->setText(titled(kUtilidad, sym, e.utilidad));
    lbl_master_total->setText(titled(kTotal, sym, e.costo_final));
    // Stored before the signals go out, so a slot that reads it sees the new cost. The value is
    // kept as computed; published_cost() is applied both to the signal and to a saved module,
    // which therefore carry the same figure.
    _current_base_cost = e.costo_final;
    emit sig_budget_updated(published_cost(e.costo_final));
    // The cost goes out even while loading, and ahead of this signal, so a listener told that the
    // project changed finds the new cost already delivered.
    if (!_is_loading)
        emit sig_data_changed();
}

// Appends one record to the whole list of saved modules and writes the list back. Names are not
// compared: two modules may share one and differ by their generated id.
void InternalCostsTab::_save_budget_capsule()
{
    // Tests whether a cost exists, not whether it is zero: an estimate of 0.0 can be saved, while
    // one that has never been calculated ends here without a box.
    if (!_current_base_cost)
        return;
    const std::optional<QString> typed = m_prompts->text_line(this, QStringLiteral("Guardar Cotización"),
                                                              QStringLiteral("Nombre de la cotización/módulo:"));
    // No answer and an answer made only of spaces both end without a record. The name is stored
    // trimmed, so " Cocina " becomes "Cocina".
    if (!typed || typed->trimmed().isEmpty())
        return;
    // Read after the question is answered, so the list includes whatever was stored while the box
    // was open.
    Json modules = load_saved_modules();
    Json record = Json::object();
    record["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    record["name"] = typed->trimmed().toStdString();
    record["cost"] = published_cost(*_current_base_cost);
    record["date"] = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    modules.push_back(std::move(record));
    if (save_saved_modules(modules))
        m_prompts->information(this, QStringLiteral("Éxito"), QStringLiteral("Cotización guardada correctamente."));
    else
        m_prompts->critical(this, QStringLiteral("Error"),
                            QStringLiteral("No se pudo guardar la cotización. Revise el registro vadovada_app.log."));
}

// Shows one box per run of failures. For the results fail, fail, success, fail, the first and the
// last open a box; the second is silent and the success clears the flag.
void InternalCostsTab::report_store_save(const VoidResult &saved)
{
    if (saved) {
        m_store_error_shown = false;
        return;
    }
    if (m_store_error_shown)
        return;
    // Set here and not when the box opens, so a second failure arriving before the timer fires
    // does not queue another box.
    m_store_error_shown = true;
    // Out of the signal that saved: a modal box inside a price box's
    // editingFinished would take its focus and finish the edit once more.
    QTimer::singleShot(0, this, [this, error = saved.error()] { show_store_error(error); });
}

void InternalCostsTab::show_store_error(const QString &error)
{
    m_prompts->critical(this, QStringLiteral("Error al Guardar"),
                        QStringLiteral("No se pudo guardar el catálogo de precios:\n") + error);
}
