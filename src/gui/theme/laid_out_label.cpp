/*
 * Paints one line of text from glyph runs kept between paints. lay_out() stores the runs and their
 * size together with the text and font they were made for; paintEvent() calls it when either
 * differs, then draws the runs at the aligned place. A new width causes a new layout only if
 * shown_text() answers it with another text.
 */
#include "gui/theme/laid_out_label.h"

#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>

namespace {

bool is_colour_font(const QRawFont &font)
{
    // Goes by the family name alone: "Noto Color Emoji" matches.
    return font.familyName().contains(QLatin1String("emoji"), Qt::CaseInsensitive);
}

} // namespace

void LaidOutLabel::lay_out(const QString &shown)
{
    QTextLayout layout(shown, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line is enough, as NoWrap keeps the whole text on it.
    QTextLine line = layout.createLine();
    layout.endLayout();
    m_laid_text = shown;
    m_laid_font = font();
    m_laid_size = line.isValid() ? QSizeF(line.naturalTextWidth(), line.height()) : QSizeF();
    m_runs = layout.glyphRuns();
    // Kept index for index with m_runs, since paintEvent() reads both with the same i.
    m_colour_runs.clear();
    for (const QGlyphRun &run : std::as_const(m_runs))
        m_colour_runs.append(is_colour_font(run.rawFont()));
}

void LaidOutLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QString shown = shown_text(area.width());
    if (shown.isEmpty())
        return;
    if (m_laid_text != shown || m_laid_font != font())
        lay_out(shown);
    const QRect placed = QStyle::alignedRect(layoutDirection(), alignment(), m_laid_size.toSize(), area);
    QPalette colours = palette();
    colours.setCurrentColorGroup(!isEnabled()           ? QPalette::Disabled
                                     : isActiveWindow() ? QPalette::Active
                                                        : QPalette::Inactive);
    const QPen text_pen(colours.color(foregroundRole()));
    const QPen colour_pen(colours.color(QPalette::Active, foregroundRole()));
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        painter.setPen(m_colour_runs[i] ? colour_pen : text_pen);
        // The run's glyph positions already include the drop to the baseline, so the top left
        // corner serves as origin.
        painter.drawGlyphRun(placed.topLeft(), m_runs[i]);
    }
}
