#include "gui/drawings/pieza_item_widget.h"

#include "base/theme/theme.h"

#include <QCheckBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rows' texts repeat (sizes, counts), and measuring a text with colour
// emoji decodes the emoji bitmaps every time: rows share the size hints of
// equal texts in equal fonts.
class SharedHintLabel : public QLabel
{
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return shared(false); }
    QSize minimumSizeHint() const override { return shared(true); }

private:
    QSize shared(bool minimum) const
    {
        static QHash<QString, std::pair<QSize, QSize>> hints;
        const QString key = objectName() + QChar(0x1f) + text() + QChar(0x1f) + font().key();
        auto it = hints.find(key);
        if (it == hints.end()) {
            if (hints.size() > 8192)
                hints.clear();   // texts of earlier loads; a bound, not a policy
            it = hints.insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
        }
        return minimum ? it->second : it->first;
    }
};

// The subtitle: as wide as the row allows, its end elided with "…" when the
// row is narrower than the text, the whole text then as its tooltip.
class ElidedHintLabel : public SharedHintLabel
{
public:
    using SharedHintLabel::SharedHintLabel;
    QSize minimumSizeHint() const override
    {
        QSize hint = SharedHintLabel::minimumSizeHint();
        const QMargins m = contentsMargins();
        hint.setWidth(std::min(hint.width(), 4 * fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left()
                                                 + m.right()));
        return hint;
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        if (shown == text()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shown,
                              foregroundRole());
    }
    void resizeEvent(QResizeEvent *event) override
    {
        SharedHintLabel::resizeEvent(event);
        const bool elided = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
        setToolTip(elided ? text() : QString());
    }
};

// A button of fixed size needs no measuring of its text.
class FixedButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return minimumSize() == maximumSize() ? minimumSize() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

int list_length(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_array() ? int(it->size()) : 0;
}

QLabel *make_label(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new SharedHintLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

PiezaItemWidget::PiezaItemWidget(std::shared_ptr<Pieza> pieza_, const QString &id_texto, const QString &titulo,
                                 const QString &subtitulo, const QString &etiqueta, QWidget *parent)
    : QWidget(parent), pieza(std::move(pieza_))
{
    setObjectName(QStringLiteral("PiezaItemWidget"));
    auto *layout = new QHBoxLayout(this);
    const int side = int(METRICS.MARGIN_BASE * 0.75);
    const int top = int(METRICS.MARGIN_BASE * 0.6);
    layout->setContentsMargins(side, top, side, top);
    layout->setSpacing(METRICS.SPACING_BASE);

    lbl_id = make_label(id_texto, "PlanoIdBadge", this);
    lbl_id->setFixedSize(60, 45);
    lbl_id->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_id);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    lbl_titulo = make_label(titulo, "PlanoTitulo", this);
    const QString summary = pieza ? machining_summary(pieza->datos_plano) : QString();
    lbl_subtitulo = new ElidedHintLabel(subtitulo + QStringLiteral("   ") + summary, this);
    lbl_subtitulo->setObjectName(QStringLiteral("PlanoSubtitulo"));
    texts->addWidget(lbl_titulo);
    texts->addWidget(lbl_subtitulo);
    layout->addLayout(texts);

    layout->addStretch();
    lbl_etiqueta = make_label(etiqueta.toUpper(), "PlanoEtiqueta", this);
    lbl_etiqueta->setMinimumHeight(int(METRICS.BUTTON_HEIGHT * 0.7));
    layout->addWidget(lbl_etiqueta);

    btn_preview_ind = new FixedButton(QStringLiteral("👁️"), this);
    btn_preview_ind->setObjectName(QStringLiteral("PlanoPreviewBtn"));
    btn_preview_ind->setFixedSize(METRICS.ICON_SIZE_BASE, METRICS.ICON_SIZE_BASE);
    btn_preview_ind->setCursor(Qt::PointingHandCursor);
    layout->addWidget(btn_preview_ind);

    chk_export = new QCheckBox(this);
    chk_export->setObjectName(QStringLiteral("PlanoCheck"));
    chk_export->setCursor(Qt::PointingHandCursor);
    layout->addWidget(chk_export);

    connect(btn_preview_ind, &QPushButton::clicked, this, [this] { emit sig_preview_requested(pieza); });
    chk_export->setChecked(true);
    connect(chk_export, &QCheckBox::stateChanged, this, &PiezaItemWidget::_on_toggle);
}

bool PiezaItemWidget::is_selected() const
{
    return chk_export->isChecked();
}

QString PiezaItemWidget::machining_summary(const Json &datos_plano)
{
    if (!datos_plano.is_object())
        return {};
    const int drills = list_length(datos_plano, "taladros");
    const int cuts = list_length(datos_plano, "cortes") + list_length(datos_plano, "rutas");
    QString summary;
    if (drills != 0)
        summary = QStringLiteral("🕳️ ") + QString::number(drills) + QStringLiteral(" Taladro(s)");
    if (cuts != 0)
        summary += QStringLiteral(" | ➖ ") + QString::number(cuts) + QStringLiteral(" Ranura/Corte(s)");
    qsizetype begin = 0, end = summary.size();
    const auto strip = [](QChar c) { return c == u' ' || c == u'|'; };
    while (begin < end && strip(summary[begin]))
        ++begin;
    while (end > begin && strip(summary[end - 1]))
        --end;
    return summary.mid(begin, end - begin);
}

void PiezaItemWidget::_on_toggle(int)
{
    const bool on = chk_export->isChecked();
    for (QWidget *part : {static_cast<QWidget *>(lbl_id), static_cast<QWidget *>(lbl_titulo),
                          static_cast<QWidget *>(lbl_subtitulo), static_cast<QWidget *>(lbl_etiqueta),
                          static_cast<QWidget *>(btn_preview_ind)})
        part->setEnabled(on);
    emit sig_toggled();
}

void PiezaItemWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QWidget *child = childAt(event->position().toPoint());
        if (child != chk_export && child != btn_preview_ind)
            chk_export->toggle();
    }
    QWidget::mousePressEvent(event);
}
