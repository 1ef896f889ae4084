#pragma once
// A one-line plain-text label that lays its text out once and paints that
// layout until the text, the font or the width changes. Colour emoji keep the
// pen of the enabled label when it is greyed out: the font engine keeps a copy
// of colour glyphs per pen colour, and a disabled window would otherwise decode
// each of its emoji again, though they look the same in either colour.
// GUI thread only.
#include <QFont>
#include <QGlyphRun>
#include <QLabel>
#include <QList>
#include <QSizeF>

class LaidOutLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The text to paint in `width` pixels.
    virtual QString shown_text(int) const { return text(); }
    void paintEvent(QPaintEvent *) override;

private:
    void lay_out(const QString &shown);

    QString m_laid_text;
    QFont m_laid_font;
    QSizeF m_laid_size;
    QList<QGlyphRun> m_runs;
    QList<bool> m_colour_runs;
};
