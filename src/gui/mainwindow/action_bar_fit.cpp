/*
 * Fits a row of buttons to its bar by switching between three layouts. A resize of the bar reaches
 * refit through the event filter; refit measures the needed widths on its first call, picks a mode
 * and calls apply only when the mode differs from m_mode. apply then rewrites the texts and moves
 * the toggle and the secondary box between rows. The toggle's text depends on both m_mode and its
 * checked state, so it is also rebuilt on every toggle.
 */
#include "gui/mainwindow/action_bar_fit.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPushButton>

namespace {

// The button's size hint as it would be with `text` (the hint is recomputed
// on every text change, so this measures what the layout will see).
int hint_with(QPushButton *button, const QString &text)
{
    const QString shown = button->text();
    button->setText(text);
    const int width = button->sizeHint().width();
    // The text is put back so that measuring leaves the button as it was.
    button->setText(shown);
    return width;
}

// "Exportar: NETAS" -> "NETAS".
QString mode_only(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    return colon < 0 ? text : text.mid(colon + 1).trimmed();
}

} // namespace

ActionBarFit::ActionBarFit(QWidget *bar, QBoxLayout *row, QWidget *second_row, QList<QPushButton *> primaries,
                           QPushButton *toggle, const QStringList &toggle_texts, QWidget *secondary_box)
    : QObject(bar), m_bar(bar), m_row(row), m_second_row(second_row), m_primaries(std::move(primaries)),
      m_toggle(toggle), m_toggle_texts(toggle_texts), m_secondary_box(secondary_box)
{
    // The primaries must already carry their full texts here, since apply restores these copies.
    for (QPushButton *button : m_primaries)
        m_primary_texts << button->text();
    // place_right_group reads the hidden flag as the current placement, so it has to start out
    // matching Mode::Full.
    m_second_row->hide();
    m_bar->installEventFilter(this);
    // After the window's own handler has set the full text.
    connect(m_toggle, &QPushButton::toggled, this, [this] { apply_toggle_text(); });
}

bool ActionBarFit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Resize)
        refit();
    return QObject::eventFilter(watched, event);
}

ActionBarFit::Widths ActionBarFit::measure()
{
    const int spacing = std::max(0, m_row->spacing());
    const QMargins margins = m_row->contentsMargins();
    int primaries_full = 0, primaries_icon = 0;
    for (int i = 0; i < m_primaries.size(); ++i) {
        QPushButton *button = m_primaries.at(i);
        // Polishing applies the style's font and padding, without which the size hint could come
        // out wrong.
        button->ensurePolished();
        primaries_full += hint_with(button, m_primary_texts.at(i));
        primaries_icon += hint_with(button, QString());
    }
    m_toggle->ensurePolished();
    int toggle_full = 0, toggle_short = 0;
    // The wider of the texts counts, so toggling can't make the row outgrow its measured width.
    for (const QString &text : m_toggle_texts) {
        toggle_full = std::max(toggle_full, hint_with(m_toggle, text));
        toggle_short = std::max(toggle_short, hint_with(m_toggle, mode_only(text)));
    }
    m_secondary_box->ensurePolished();
    const int box = m_secondary_box->sizeHint().width();
    // The primaries, the toggle and the box have one gap fewer than their number: 3 primaries with
    // spacing 8 give 4 * 8 = 32, plus the margins.
    const int gaps = spacing * int(m_primaries.size() + 1) + margins.left() + margins.right();
    Widths w;
    w.full = primaries_full + toggle_full + box + gaps;
    w.icons = primaries_icon + toggle_short + box + gaps;
    w.first_row = primaries_icon + spacing * int(m_primaries.size() - 1) + margins.left() + margins.right();
    return w;
}

void ActionBarFit::refit()
{
    // The widths are kept after the first call, so later font or text changes don't move the
    // limits.
    if (!m_measured) {
        m_widths = measure();
        m_measured = true;
    }
    const int available = m_bar->width();
    // With full = 900 and icons = 600, a width of 900 gives Full, 899 gives Icons and 599 gives
    // TwoRows.
    Mode mode = Mode::TwoRows;
    if (available >= m_widths.full)
        mode = Mode::Full;
    else if (available >= m_widths.icons)
        mode = Mode::Icons;
    if (mode != m_mode)
        apply(mode);
}

void ActionBarFit::apply(Mode mode)
{
    // Set before the texts are rebuilt, because apply_toggle_text reads it.
    m_mode = mode;
    const bool full = mode == Mode::Full;
    for (int i = 0; i < m_primaries.size(); ++i) {
        m_primaries.at(i)->setText(full ? m_primary_texts.at(i) : QString());
        m_primaries.at(i)->setToolTip(full ? QString() : m_primary_texts.at(i).trimmed());
    }
    apply_toggle_text();
    place_right_group(mode == Mode::TwoRows);
}

void ActionBarFit::apply_toggle_text()
{
    const QString text = m_toggle_texts.value(m_toggle->isChecked() ? 0 : 1);
    const bool full = m_mode == Mode::Full;
    m_toggle->setText(full ? text : mode_only(text));
    m_toggle->setToolTip(full ? QString() : text);
}

// The bar's row holds [primaries, stretch, toggle, stretch, box]; the second
// row, when used, [stretch, toggle, stretch, box].
void ActionBarFit::place_right_group(bool second_row)
{
    auto *lower = qobject_cast<QBoxLayout *>(m_second_row->layout());
    // isHidden reports the explicit flag; isVisible would also be false while the window itself
    // isn't shown.
    if (second_row == !m_second_row->isHidden() || !lower)
        return;
    // The widgets sit in one of the two layouts; taking them out of both avoids having to know
    // which.
    m_row->removeWidget(m_toggle);
    m_row->removeWidget(m_secondary_box);
    lower->removeWidget(m_toggle);
    lower->removeWidget(m_secondary_box);
    QBoxLayout *target = second_row ? lower : m_row;
    // With 3 primaries the bar's first stretch is at index 3, so the toggle goes in at 4, between
    // the stretches; in the lower row it goes in at 1.
    const int first_stretch = second_row ? 0 : int(m_primaries.size());
    target->insertWidget(first_stretch + 1, m_toggle);
    target->addWidget(m_secondary_box);
    m_second_row->setVisible(second_row);
}
