// The panel's layout, loading and summary; previews and export are in
// gestor_planos_jobs.cpp.
#include "gui/drawings/gestor_planos_widget.h"

#include "base/drawing/plano_cache.h"
#include "base/exports/export_common.h"
#include "base/theme/theme.h"
#include "gui/drawings/card_shadow.h"
#include "gui/drawings/drawings_style.h"
#include "gui/drawings/pieza_item_widget.h"
#include "gui/drawings/planos_job_relay.h"
#include "gui/drawings/planos_list_widget.h"
#include "gui/mainwindow/prompts.h"
#include "gui/theme/laid_out_label.h"
#include "gui/theme/widget_functions.h"
#include "platform/desktop.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Both cards share this object name, as one rule of the panel's sheet styles them.
QFrame *make_card(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("PlanosCard"));
    return card;
}

} // namespace

// The cache is shared with the pool jobs, which hold copies of the pointer, so it lives on until
// the last of them ends.
GestorPlanosWidget::GestorPlanosWidget(QWidget *parent)
    : QWidget(parent), m_cache(std::make_shared<drawing::PlanoCache>())
{
    init_ui();
    connect_relay();
}

GestorPlanosWidget::~GestorPlanosWidget()
{
    // Called in the destructor's body, while m_previews and the other members it reads still
    // exist.
    release_running_jobs();
}

void GestorPlanosWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // Qt paints children after their parent, so the cards come out on top of these pictures and
    // the shadow shows around their edges.
    m_list_shadow.paint(painter, *m_list_card);
    m_export_shadow.paint(painter, *m_export_card);
}

// Here and in the two setters below the panel just stores the pointer: the object must outlive its
// use here. Null brings back the default.
void GestorPlanosWidget::set_prompts(Prompts *prompts)
{
    m_prompts = prompts;
}

void GestorPlanosWidget::set_desktop(platform::Desktop *desktop)
{
    m_desktop = desktop;
}

// Holds for jobs started afterwards; those already started stay on the pool they were given to.
void GestorPlanosWidget::set_thread_pool(QThreadPool *pool)
{
    m_pool = pool;
}

Prompts &GestorPlanosWidget::prompts() const
{
    return m_prompts ? *m_prompts : default_prompts();
}

platform::Desktop &GestorPlanosWidget::desktop() const
{
    return m_desktop ? *m_desktop : platform::system_desktop();
}

// Without a pool of its own the panel shares the application's global one, so its jobs may wait
// behind other work there.
QThreadPool &GestorPlanosWidget::pool() const
{
    return m_pool ? *m_pool : *QThreadPool::globalInstance();
}

void GestorPlanosWidget::init_ui()
{
    // Set on the panel, from where it reaches the cards and the rows inside them; they need no
    // sheet of their own.
    setStyleSheet(planos_panel_style_sheet());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);
    m_list_card = build_list_card();
    m_export_card = build_export_card();
    // The numbers 7 and 3 are stretch factors: of 1000 px left after the gap, the list card gets
    // about 700 and the export card 300, as far as their minimum sizes allow.
    layout->addWidget(m_list_card, 7);
    layout->addWidget(m_export_card, 3);
}

QWidget *GestorPlanosWidget::build_list_card()
{
    QFrame *card = make_card(this);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QFrame(card);
    header->setObjectName(QStringLiteral("PlanosHeader"));
    auto *header_layout = new QHBoxLayout(header);
    const int m = METRICS.MARGIN_BASE;
    // The header is flatter than it is wide in its margins: with a base of 20 it has 20 px at the
    // sides and 15 above and below.
    header_layout->setContentsMargins(m, int(0.75 * m), m, int(0.75 * m));
    // Labels with an emoji are LaidOutLabels, painted from the layout they keep.
    header_layout->addWidget(
        named_label<LaidOutLabel>(QStringLiteral("🗂️ Planos de Mecanizado CNC"), "PlanosTitle", header));
    header_layout->addStretch();
    lbl_badge = named_label(QStringLiteral("0 Piezas detectadas"), "PlanosBadge", header);
    lbl_badge->setMinimumHeight(int(0.7 * METRICS.BUTTON_HEIGHT));
    header_layout->addWidget(lbl_badge);
    layout->addWidget(header);

    list_widget = new PlanosListWidget(card);
    list_widget->setObjectName(QStringLiteral("PlanosList"));
    list_widget->setFocusPolicy(Qt::NoFocus);
    // By pixel, because scrolling by item would jump a whole row at a time.
    list_widget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(list_widget, 1);
    return card;
}

QWidget *GestorPlanosWidget::build_export_card()
{
    QFrame *card = make_card(this);
    auto *layout = new QVBoxLayout(card);
    const int m = METRICS.MARGIN_BASE;
    layout->setContentsMargins(int(1.25 * m), int(1.5 * m), int(1.25 * m), int(1.25 * m));
    layout->setSpacing(METRICS.SPACING_BASE);

    QLabel *icon = named_label<LaidOutLabel>(QStringLiteral("📄"), "PlanosIcon", card);
    const int side = int(2.5 * METRICS.ICON_SIZE_LARGE);
    icon->setFixedSize(side, side);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    QLabel *title = named_label(QStringLiteral("Exportación PDF"), "PlanosExportTitle", card);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    QLabel *hint = named_label(QStringLiteral("Selecciona las piezas que requieren pasar por la máquina CNC."),
                               "PlanosExportHint", card);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto *box = new QFrame(card);
    box->setObjectName(QStringLiteral("PlanosSummaryBox"));
    auto *box_layout = new QVBoxLayout(box);
    const int inner = int(0.75 * m);
    box_layout->setContentsMargins(inner, inner, inner, inner);
    auto *line = new QHBoxLayout;
    line->addWidget(named_label(QStringLiteral("Planos a exportar:"), "PlanosSummaryLabel", box));
    line->addStretch();
    lbl_count_num = named_label(QStringLiteral("0"), "PlanosCount", box);
    // The panel's sheet has no rule for PlanosCount, so the label carries its own, which
    // _update_summary replaces on each call.
    lbl_count_num->setStyleSheet(planos_count_style_sheet(true));
    line->addWidget(lbl_count_num);
    box_layout->addLayout(line);
    // One bar for two uses: the number of ticked rows and, while an export runs, the number of
    // files done.
    progress_bar = new QProgressBar(box);
    progress_bar->setObjectName(QStringLiteral("PlanosProgress"));
    progress_bar->setTextVisible(false);
    progress_bar->setFixedHeight(int(0.25 * METRICS.INPUT_HEIGHT));
    box_layout->addWidget(progress_bar);
    layout->addWidget(box);
    layout->addStretch();
    return card;
}

// The list item's size: that of a row built for the piece with the id "M"
// and empty texts. Only the machining summary changes it, so one probe per
// summary serves a whole load.
QSize GestorPlanosWidget::row_size_hint(const std::shared_ptr<Pieza> &pieza)
{
    const QString summary = PiezaItemWidget::machining_summary(pieza->datos_plano);
    // Holds the summaries measured since the last load began, so pieces with the same summary
    // share one probe.
    for (const auto &[known, size] : m_probe_sizes)
        if (known == summary)
            return size;
    PiezaItemWidget probe(pieza, QStringLiteral("M"), QString(), QString(), QString());
    probe.setParent(list_widget->viewport()); // styled as the real rows, never shown
    // Qt normally applies the style sheet when a widget is first shown. The probe never is, and
    // without this call its size could be taken with unstyled fonts and padding.
    probe.ensurePolished();
    const QSize size = probe.sizeHint();
    probe.setParent(nullptr);
    m_probe_sizes.emplace_back(summary, size);
    return size;
}

namespace {

// make_row and reload_rows both take the text from here, so an unchanged piece compares equal to
// what its row shows.
QString size_text(const Pieza &p)
{
    return exports::value_text(p.l) + QStringLiteral(" x ") + exports::value_text(p.a) + QStringLiteral(" mm");
}

// "M-XX" is for the row's display alone: previews and exports take id_mecanizado from the piece,
// even when it is empty.
QString id_text(const Pieza &p)
{
    return p.id_mecanizado.isEmpty() ? QStringLiteral("M-XX") : p.id_mecanizado;
}

} // namespace

// The row is made without a parent, so the caller must hand it to the list with add_row or
// replace_row.
PiezaItemWidget *GestorPlanosWidget::make_row(const std::shared_ptr<Pieza> &p)
{
    auto *row = new PiezaItemWidget(p, id_text(*p), p->mat, size_text(*p), p->etiq);
    connect(row, &PiezaItemWidget::sig_preview_requested, this, &GestorPlanosWidget::_on_preview_individual);
    connect(row, &PiezaItemWidget::sig_toggled, this, &GestorPlanosWidget::_update_summary);
    return row;
}

// Loading the same pieces again (the user comes back to this page) keeps the
// rows that still show their piece as it is, ticked again; a row whose piece
// has changed is replaced. Building and styling hundreds of rows is most of
// a load's time.
bool GestorPlanosWidget::reload_rows(const PiezaList &kept)
{
    // Rows are kept only for the very same Pieza objects in the same order; an equal copy counts
    // as another piece. These checks come before the first change, so on false the list is
    // untouched and load_piezas can build it anew.
    if (kept.size() != widgets_visuales.size() || int(kept.size()) != list_widget->count())
        return false;
    for (size_t i = 0; i < kept.size(); ++i)
        if (widgets_visuales[i]->pieza != kept[i])
            return false;
    for (size_t i = 0; i < kept.size(); ++i) {
        // A reference into the vector, so that assigning to it below also replaces the old pointer
        // there.
        PiezaItemWidget *&row = widgets_visuales[i];
        const Pieza &p = *kept[i];
        // The same object may have had its fields edited since its row was built, hence the
        // comparison of texts.
        if (row->shows(id_text(p), p.mat, size_text(p), p.etiq)) {
            row->tick_quietly();
            continue;
        }
        PiezaItemWidget *fresh = make_row(kept[i]);
        list_widget->replace_row(int(i), fresh, row_size_hint(kept[i])); // the old row goes
        row = fresh;
    }
    return true;
}

void GestorPlanosWidget::load_piezas(const PiezaList &piezas_totales, const QString &base_path_)
{
    base_path = base_path_;
    PiezaList kept;
    // Null pieces and those that need no drawing are dropped here, so the code that follows can
    // use each pointer without a test.
    for (const std::shared_ptr<Pieza> &p : piezas_totales)
        if (p && p->requiere_plano)
            kept.push_back(p);
    const int n = int(kept.size());
    // Before reload_rows, which may measure rows itself: sizes from an earlier load are not used
    // again.
    m_probe_sizes.clear();
    const bool reused = n > 0 && reload_rows(kept);
    piezas_complejas = std::move(kept);
    lbl_badge->setText(QString::number(n) + QStringLiteral(" Piezas detectadas"));
    // At least 1, because QProgressBar shows a moving busy bar when minimum and maximum are both
    // 0.
    progress_bar->setMaximum(n > 0 ? n : 1);
    if (reused) {
        _update_summary();
        return;
    }

    for (PiezaItemWidget *row : widgets_visuales)
        row->deleteLater();
    list_widget->clear();
    // Emptied before _update_summary runs, which would otherwise count the ticks of rows about to
    // be deleted.
    widgets_visuales.clear();
    if (n == 0) {
        _update_summary();
        return;
    }

    // Hidden while it fills: no paint and no scroll-bar work per row.
    list_widget->setUpdatesEnabled(false);
    list_widget->hide();
    widgets_visuales.reserve(size_t(n));
    for (const std::shared_ptr<Pieza> &p : piezas_complejas) {
        PiezaItemWidget *row = make_row(p);
        list_widget->add_row(row, row_size_hint(p));
        widgets_visuales.push_back(row);
    }
    // Shown while updates are still off, so that the first paint comes with the list complete.
    list_widget->show();
    list_widget->setUpdatesEnabled(true);
    _update_summary();
}

// QProgressBar repaints at once on most value changes, and under the card
// that means the panel too, or the whole window when its enabled state has
// just changed: the bar is painted with the window's next update instead.
void GestorPlanosWidget::set_bar(int maximum, int value)
{
    progress_bar->setUpdatesEnabled(false);
    // A negative maximum keeps the present one: set_bar(-1, 3) moves the value alone. The maximum
    // goes first because QProgressBar ignores a value outside its range; going from 1 to 20
    // pieces, a value of 20 would be lost.
    if (maximum >= 0)
        progress_bar->setMaximum(maximum);
    progress_bar->setValue(value);
    progress_bar->setUpdatesEnabled(true);
}

void GestorPlanosWidget::_update_summary()
{
    // Counted from the rows on each call, so there is no running total that could drift from the
    // ticks.
    const int k = int(_get_selected_piezas().size());
    lbl_count_num->setText(QString::number(k));
    set_bar(-1, k);
    lbl_count_num->setStyleSheet(planos_count_style_sheet(k != 0));
    // Sent on every call, even when the answer is the same as before, so listeners must cope with
    // repeats.
    emit sig_state_changed(k != 0);
}

GestorPlanosWidget::PiezaList GestorPlanosWidget::_get_selected_piezas() const
{
    PiezaList selected;
    // Goes in row order, so previews and exports receive the pieces as the list shows them.
    for (PiezaItemWidget *row : widgets_visuales)
        if (row->is_selected())
            selected.push_back(row->pieza);
    return selected;
}
