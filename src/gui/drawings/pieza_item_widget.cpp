#include "gui/drawings/pieza_item_widget.h"

#include "base/theme/theme.h"
#include "gui/theme/emoji_button.h"
#include "gui/theme/laid_out_label.h"
#include "gui/theme/widget_functions.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QtMath>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rows' texts repeat (sizes, counts), and measuring a text with colour
// emoji decodes the emoji bitmaps every time (the font engine keeps no copy
// of colour glyphs): rows share the size hints of equal texts in equal fonts,
// and paint the layout they keep.
class SharedHintLabel : public LaidOutLabel
{
public:
    using LaidOutLabel::LaidOutLabel;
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
                hints.clear(); // texts of earlier loads; a bound, not a policy
            it = hints.insert(key, {QLabel::sizeHint(), QLabel::minimumSizeHint()});
        }
        return minimum ? it->second : it->first;
    }
};

// A text that gives way when the row is narrow: its end elided with "…",
// the whole text then as its tooltip.
class ElidedHintLabel : public SharedHintLabel
{
public:
    using SharedHintLabel::SharedHintLabel;
    // The least it shows of a long text: about `characters` characters.
    void keep_at_least(int characters) { m_kept_characters = characters; }
    QSize minimumSizeHint() const override
    {
        QSize hint = sizeHint();
        const QMargins m = contentsMargins();
        const QFontMetrics metrics = fontMetrics();
        const int kept = std::max(4 * metrics.horizontalAdvance(QStringLiteral("…")),
                                  m_kept_characters * metrics.averageCharWidth());
        hint.setWidth(std::min(hint.width(), kept + m.left() + m.right()));
        return hint;
    }

protected:
    QString shown_text(int width) const override
    {
        if (m_elided_width != width || m_elided_source != text()) {
            m_elided_width = width;
            m_elided_source = text();
            // A text no wider than its size hint (measured once per text)
            // shows whole, without being shaped again: with colour emoji
            // each shaping decodes their pictures.
            const QMargins m = contentsMargins();
            m_elided = sizeHint().width() - m.left() - m.right() <= width
                ? text()
                : fontMetrics().elidedText(text(), Qt::ElideRight, width);
        }
        return m_elided;
    }
    void resizeEvent(QResizeEvent *event) override
    {
        SharedHintLabel::resizeEvent(event);
        const bool elided = shown_text(contentsRect().width()) != text();
        setToolTip(elided ? text() : QString());
    }

private:
    int m_kept_characters = 0;
    mutable int m_elided_width = -1;
    mutable QString m_elided_source;
    mutable QString m_elided;
};

// The subtitle: the piece's size, three blanks and the machining summary.
// Summaries repeat from row to row and sizes hold no emoji, so its size hint
// measures each summary once.
class SubtitleLabel : public ElidedHintLabel
{
public:
    using ElidedHintLabel::ElidedHintLabel;
    QSize sizeHint() const override
    {
        const QString whole = text();
        const qsizetype split = whole.indexOf(QStringLiteral("   "));
        const QString head = split < 0 ? whole : whole.left(split + 3);
        const QString tail = split < 0 ? QString() : whole.mid(split + 3);
        // Advances, as the elision compares them with the width.
        const qreal width = QFontMetricsF(font()).horizontalAdvance(head) + advance(tail);
        const QMargins m = contentsMargins();
        return QSize(qCeil(width) + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom());
    }

private:
    qreal advance(const QString &part) const
    {
        if (part.isEmpty())
            return 0;
        static QHash<QString, qreal> advances;
        const QString key = part + QChar(0x1f) + font().key();
        auto it = advances.constFind(key);
        if (it == advances.constEnd()) {
            if (advances.size() > 1024)
                advances.clear(); // a bound, not a policy
            it = advances.insert(key, QFontMetricsF(font()).horizontalAdvance(part));
        }
        return *it;
    }
};

// A button of fixed size needs no measuring of its text; a text of emoji
// alone ("👁️", "⏳") is painted as the emoji's shared picture, which needs no
// laying out either. text() stays the text.
class FixedButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return minimumSize() == maximumSize() ? minimumSize() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const QString label = text();
        if (label.isEmpty() || std::any_of(label.begin(), label.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            QPushButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = EmojiButton::emoji_icon(label);
        const int side = EmojiButton::emoji_side(font());
        option.iconSize = QSize(side, side);
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

QString subtitle_text(const QString &subtitulo, const QString &summary)
{
    return subtitulo + QStringLiteral("   ") + summary;
}

int list_length(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_array() ? int(it->size()) : 0;
}

} // namespace

PiezaItemWidget::PiezaItemWidget(std::shared_ptr<Pieza> pieza_, const QString &id_texto, const QString &titulo,
                                 const QString &subtitulo, const QString &etiqueta, QWidget *parent)
    : QWidget(parent), pieza(std::move(pieza_)), m_id_texto(id_texto), m_titulo(titulo),
      m_subtitulo(subtitle_text(subtitulo, pieza ? machining_summary(pieza->datos_plano) : QString())),
      m_etiqueta(etiqueta.toUpper())
{
    setObjectName(QStringLiteral("PiezaItemWidget"));
}

bool PiezaItemWidget::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !parts_made())
        make_parts(); // before the polish, which then polishes the parts too
    return QWidget::event(event);
}

void PiezaItemWidget::make_parts()
{
    auto *layout = new QHBoxLayout(this);
    const int side = int(METRICS.MARGIN_BASE * 0.75);
    const int top = int(METRICS.MARGIN_BASE * 0.6);
    layout->setContentsMargins(side, top, side, top);
    layout->setSpacing(METRICS.SPACING_BASE);

    m_lbl_id = named_label<SharedHintLabel>(m_id_texto, "PlanoIdBadge", this);
    m_lbl_id->setFixedSize(60, 45);
    m_lbl_id->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lbl_id);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    // On a narrow row the material, the summary and the label give way, never
    // the badge, the eye or the tick.
    m_lbl_titulo = named_label<ElidedHintLabel>(m_titulo, "PlanoTitulo", this);
    m_lbl_subtitulo = named_label<SubtitleLabel>(m_subtitulo, "PlanoSubtitulo", this);
    texts->addWidget(m_lbl_titulo);
    texts->addWidget(m_lbl_subtitulo);
    layout->addLayout(texts);

    layout->addStretch();
    auto *pill = named_label<ElidedHintLabel>(m_etiqueta, "PlanoEtiqueta", this);
    pill->keep_at_least(14); // enough to tell the pieces of a module apart
    m_lbl_etiqueta = pill;
    m_lbl_etiqueta->setMinimumHeight(int(METRICS.BUTTON_HEIGHT * 0.7));
    layout->addWidget(m_lbl_etiqueta);

    m_btn_preview_ind = new FixedButton(QStringLiteral("👁️"), this);
    m_btn_preview_ind->setObjectName(QStringLiteral("PlanoPreviewBtn"));
    m_btn_preview_ind->setFixedSize(METRICS.ICON_SIZE_BASE, METRICS.ICON_SIZE_BASE);
    m_btn_preview_ind->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_btn_preview_ind);

    auto *check = new QCheckBox(this);
    check->setObjectName(QStringLiteral("PlanoCheck"));
    check->setCursor(Qt::PointingHandCursor);
    layout->addWidget(check);

    connect(m_btn_preview_ind, &QPushButton::clicked, this, [this] { emit sig_preview_requested(pieza); });
    check->setChecked(m_ticked);
    connect(check, &QCheckBox::stateChanged, this, &PiezaItemWidget::_on_toggle);
    m_chk_export = check; // the parts are made
    enable_parts(m_ticked);

    if (isVisible()) {
        // Made while the row shows: the parts show at once, in their places.
        for (QWidget *part : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            part->show();
        layout->activate();
    }
}

const PiezaItemWidget &PiezaItemWidget::made() const
{
    if (!parts_made())
        const_cast<PiezaItemWidget *>(this)->make_parts();
    return *this;
}

QLabel *PiezaItemWidget::lbl_id() const
{
    return made().m_lbl_id;
}
QLabel *PiezaItemWidget::lbl_titulo() const
{
    return made().m_lbl_titulo;
}
QLabel *PiezaItemWidget::lbl_subtitulo() const
{
    return made().m_lbl_subtitulo;
}
QLabel *PiezaItemWidget::lbl_etiqueta() const
{
    return made().m_lbl_etiqueta;
}
QPushButton *PiezaItemWidget::btn_preview_ind() const
{
    return made().m_btn_preview_ind;
}
QCheckBox *PiezaItemWidget::chk_export() const
{
    return made().m_chk_export;
}

bool PiezaItemWidget::is_selected() const
{
    return parts_made() ? m_chk_export->isChecked() : m_ticked;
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

bool PiezaItemWidget::shows(const QString &id_texto, const QString &titulo, const QString &subtitulo,
                            const QString &etiqueta) const
{
    const QString summary = pieza ? machining_summary(pieza->datos_plano) : QString();
    return m_id_texto == id_texto && m_titulo == titulo && m_subtitulo == subtitle_text(subtitulo, summary)
        && m_etiqueta == etiqueta.toUpper();
}

void PiezaItemWidget::tick_quietly()
{
    m_ticked = true;
    if (!parts_made())
        return;
    const QSignalBlocker quiet(m_chk_export);
    m_chk_export->setChecked(true);
    enable_parts(true);
}

void PiezaItemWidget::enable_parts(bool on)
{
    for (QWidget *part : {static_cast<QWidget *>(m_lbl_id), static_cast<QWidget *>(m_lbl_titulo),
                          static_cast<QWidget *>(m_lbl_subtitulo), static_cast<QWidget *>(m_lbl_etiqueta),
                          static_cast<QWidget *>(m_btn_preview_ind)})
        part->setEnabled(on);
}

void PiezaItemWidget::_on_toggle(int)
{
    m_ticked = m_chk_export->isChecked();
    enable_parts(m_ticked);
    emit sig_toggled();
}

void PiezaItemWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        QWidget *child = childAt(event->position().toPoint());
        if (child != m_chk_export && child != m_btn_preview_ind)
            chk_export()->toggle();
    }
    QWidget::mousePressEvent(event);
}
