/*
 * Shows and hides a body of rows under a clickable title, and puts off building rows until they
 * are needed. Deferred rows wait as callbacks in `m_pending`; `make_pending_rows` turns them into
 * widgets when the section opens, or earlier if a finished widget is added. Both ways of adding
 * end in `content_layout`, so the order of the calls is the order on screen.
 */
#include "gui/drawer/seccion_acordeon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "gui/mainwindow/theme_access.h"

SeccionAcordeon::SeccionAcordeon(const QString &titulo, const QString &color_hex, QWidget *parent)
    : QWidget(parent), titulo_base(titulo), flecha(QStringLiteral("▼"))
{
    layout_principal = new QVBoxLayout(this);
    layout_principal->setContentsMargins(0, 0, 0, 0);
    layout_principal->setSpacing(0);

    btn_toggle = new QPushButton(this);
    btn_toggle->setCursor(Qt::PointingHandCursor);
    btn_toggle->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    btn_toggle->setMinimumWidth(100);
    btn_toggle->setObjectName(QStringLiteral("AccordionToggleBtn"));
    layout_principal->addWidget(btn_toggle);

    // The label lives in a layout inside the button, since a QPushButton cannot wrap its own text.
    auto *row = new QHBoxLayout(btn_toggle);
    const int half = int(METRICS.MARGIN_BASE * 0.5);
    const int quarter = int(METRICS.MARGIN_BASE * 0.25);
    row->setContentsMargins(half, quarter, quarter, quarter);

    lbl_toggle = new QLabel(titulo_base + u' ' + flecha, btn_toggle);
    lbl_toggle->setWordWrap(true);
    // A click on the text reaches the button underneath.
    lbl_toggle->setAttribute(Qt::WA_TransparentForMouseEvents);
    lbl_toggle->setObjectName(QStringLiteral("AccordionToggleLabel"));
    lbl_toggle->setStyleSheet(QStringLiteral("color: ") + color_hex + u';');
    row->addWidget(lbl_toggle);

    content_area = new QWidget(this);
    layout_principal->addWidget(content_area);
    content_layout = new QVBoxLayout(content_area);
    content_layout->setContentsMargins(quarter, quarter, quarter, quarter);
    content_layout->setSpacing(quarter);
    const QString border = theme_text(C_BORDER);
    content_area->setStyleSheet(
        QStringLiteral("QWidget { background-color: ") + theme_text(C_BLANCO)
        + QStringLiteral("; border-left: 1px solid ") + border + QStringLiteral("; border-right: 1px solid ") + border
        + QStringLiteral("; border-bottom: 1px solid ") + border
        + QStringLiteral("; border-bottom-left-radius: 4px; border-bottom-right-radius: 4px; }"));
    // Hidden from the start, to match the "▼" set in the constructor's initialiser list.
    content_area->hide();

    connect(btn_toggle, &QPushButton::clicked, this, [this] { toggle(); });
}

void SeccionAcordeon::agregar_recurso(QWidget *widget)
{
    // With A and B deferred and C added here, A and B are built first and the result is A, B, C.
    make_pending_rows(); // rows keep the order in which they were added
    content_layout->addWidget(widget);
}

void SeccionAcordeon::add_row_when_opened(std::function<QWidget *()> make_row)
{
    m_pending.push_back(std::move(make_row));
    // A section already on view will get no opening click for this row, so it is built at once.
    if (content_area->isVisible())
        make_pending_rows();
}

void SeccionAcordeon::make_pending_rows()
{
    if (m_pending.empty())
        return;
    // The list is emptied before any callback runs. A callback that adds another deferred row then
    // appends to the fresh member and does not disturb the vector being looped over.
    const std::vector<std::function<QWidget *()>> pending = std::exchange(m_pending, {});
    // Painting is held back so that a long batch of rows appears in one go and not row by row.
    content_area->setUpdatesEnabled(false);
    for (const auto &make : pending)
        content_layout->addWidget(make());
    content_area->setUpdatesEnabled(true);
}

void SeccionAcordeon::toggle()
{
    const bool is_visible = content_area->isVisible();
    // Rows are built while the area is still hidden, so it opens already filled. On later openings
    // the pending list is normally empty and this costs nothing.
    if (!is_visible)
        make_pending_rows();
    content_area->setVisible(!is_visible);
    flecha = is_visible ? QStringLiteral("▼") : QStringLiteral("▲");
    lbl_toggle->setText(titulo_base + u' ' + flecha);
}
