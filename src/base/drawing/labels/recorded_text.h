#pragma once
// A text of a drawing page as its label register drew it: what the canvas
// got, and what the text labels. Page points, y up.
#include <QPointF>
#include <QString>

namespace drawing {

// What a text on the page labels.
enum class LabelKind {
    Dimension, // a dimension's value ("164", "100 + 5×32")
    Bore, // a bore's diameter ("Ø5", "Ø5 ×23")
    Radius, // an arc's radius ("R97.5")
    Depth, // a pocket's depth in the side view ("P=8mm")
    Bevel, // a bevel's angle in the side view ("45º")
    TitleBlock, // a caption or value of the title block
    Notice, // the notice of a page that cannot be drawn
};

struct RecordedText
{
    QString text{}; // as drawn, its count included ("Ø5 ×23")
    QPointF anchor{}; // the point handed to the canvas: left end (or middle) of the baseline
    double angle = 0; // degrees counter-clockwise: 0 or 90
    QString font{}; // "Helvetica" or "Helvetica-Bold"
    double size = 6; // points
    bool centred = false;
    LabelKind kind = LabelKind::Dimension;
    int count = 1; // the marks the label stands for (23 for "Ø5 ×23")
};

} // namespace drawing
