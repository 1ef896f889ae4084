/*
 * Builds the page that wraps the drawings panel: an action bar on top, the panel filling the rest.
 * Clicks on the two navigation buttons leave as signals for the owner, while preview and export
 * are handed to the panel, which does the work. The panel reports back through signals: its state
 * switches the two action buttons, and the end of an export is passed on unchanged. Errors the
 * panel returns directly are logged and shown in a box here.
 */
#include "gui/drawings/technical_drawings_phase.h"

#include "base/paths/paths.h"
#include "base/settings/logger.h"
#include "base/theme/theme.h"
#include "gui/drawings/drawings_style.h"
#include "gui/drawings/gestor_planos_widget.h"
#include "gui/mainwindow/prompts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton *bar_button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Two buttons share each object name, so a lookup by name can't tell them apart; use the
    // member pointers.
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    return button;
}

} // namespace

TechnicalDrawingsPhase::TechnicalDrawingsPhase(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DrawingsPhase"));
    // A QWidget subclass doesn't paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(planos_phase_style_sheet());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("DrawingsActionBar"));
    auto *bar_layout = new QHBoxLayout(bar);
    // The cast drops the fraction: a base margin of 15 would give 22.
    const int side = int(METRICS.MARGIN_BASE * 1.5);
    bar_layout->setContentsMargins(side, 10, side, 10);
    btn_back = bar_button(QStringLiteral("❮  Volver a Tabla"), "BtnPlanosNav", bar);
    btn_quote = bar_button(QStringLiteral("Ir a Cotización  ❯"), "BtnPlanosNav", bar);
    btn_preview_planos = bar_button(QStringLiteral("👁️ Vista Previa"), "BtnPlanosAction", bar);
    btn_pdf = bar_button(QStringLiteral("Exportar Planos"), "BtnPlanosAction", bar);
    bar_layout->addWidget(btn_back);
    bar_layout->addWidget(btn_quote);
    // The stretch takes the spare width, keeping navigation at the left and the actions at the
    // right.
    bar_layout->addStretch();
    bar_layout->addWidget(btn_preview_planos);
    bar_layout->addWidget(btn_pdf);
    root->addWidget(bar);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    gestor_planos = new GestorPlanosWidget(this);
    content->addWidget(gestor_planos);
    // With stretch factor 1 the panel takes the extra height and the bar keeps its own.
    root->addLayout(content, 1);

    connect(btn_back, &QPushButton::clicked, this, &TechnicalDrawingsPhase::sig_go_back);
    connect(btn_quote, &QPushButton::clicked, this, &TechnicalDrawingsPhase::sig_go_quote);
    connect(btn_pdf, &QPushButton::clicked, this, &TechnicalDrawingsPhase::action_generar_pdf);
    connect(btn_preview_planos, &QPushButton::clicked, this, &TechnicalDrawingsPhase::action_vista_previa);
    connect(gestor_planos, &GestorPlanosWidget::sig_export_finished, this,
            &TechnicalDrawingsPhase::sig_export_finished);
    connect(gestor_planos, &GestorPlanosWidget::sig_state_changed, this,
            &TechnicalDrawingsPhase::_on_planos_state_changed);
    // Nothing is loaded yet; the panel's sig_state_changed, which ends each load, sets both
    // buttons from then on.
    btn_pdf->setEnabled(false);
    btn_preview_planos->setEnabled(false);
}

void TechnicalDrawingsPhase::set_prompts(Prompts *prompts)
{
    // Kept here as well because this page shows its own error boxes; null makes them use
    // default_prompts().
    m_prompts = prompts;
    gestor_planos->set_prompts(prompts);
}

void TechnicalDrawingsPhase::set_desktop(platform::Desktop *desktop)
{
    gestor_planos->set_desktop(desktop);
}

void TechnicalDrawingsPhase::set_thread_pool(QThreadPool *pool)
{
    gestor_planos->set_thread_pool(pool);
}

void TechnicalDrawingsPhase::load_data(const std::vector<std::shared_ptr<Pieza>> &piezas,
                                       const QString &current_filepath)
{
    gestor_planos->load_piezas(piezas, current_filepath);
}

void TechnicalDrawingsPhase::_on_planos_state_changed(bool has_items)
{
    btn_pdf->setEnabled(has_items);
    btn_preview_planos->setEnabled(has_items);
}

void TechnicalDrawingsPhase::action_vista_previa()
{
    // Success here doesn't mean a finished preview: the document is written on the pool, and later
    // failures are told by the panel.
    const VoidResult done = gestor_planos->_on_preview();
    if (done)
        return;
    // The log gets the text with its paths sanitized, the user's box the full detail.
    vdlog::error(QStringLiteral("Error en vista previa: ") + sanitize_paths_in_text(done.error()));
    (m_prompts ? *m_prompts : default_prompts())
        .critical(this, QStringLiteral("Error de Renderizado"),
                  QStringLiteral("No se pudo cargar la vista previa.\n\nDetalle: ") + done.error());
}

bool TechnicalDrawingsPhase::has_selected_pieces() const
{
    // Asks the rows afresh on each call, so it doesn't depend on the buttons' enabled state.
    return !gestor_planos->_get_selected_piezas().empty();
}

void TechnicalDrawingsPhase::action_generar_pdf()
{
    // Returns before the files are written; sig_export_finished tells when an export has ended.
    const VoidResult done = gestor_planos->_on_export();
    if (done)
        return;
    vdlog::error(QStringLiteral("Error generando PDF de planos: ") + sanitize_paths_in_text(done.error()));
    (m_prompts ? *m_prompts : default_prompts())
        .critical(this, QStringLiteral("Error de Exportación"),
                  QStringLiteral("Fallo al procesar el documento. Asegúrate de que no esté abierto en otro "
                                 "programa.\n\nDetalle: ")
                      + done.error());
}
