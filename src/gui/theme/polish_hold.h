#pragma once
// Under a style sheet, polishing a widget (matching its rules, setting its
// font and palette, laying it out again) costs far more than building it.
// A list that keeps hundreds of row widgets of which a screenful is ever in
// view holds back the polish of the others: a held widget and the widgets
// inside it take their style when one of them is first shown on screen, or
// when release_polish() asks, and never before. Showing a held widget inside
// a hidden parent (as QAbstractItemView::setIndexWidget does) polishes
// nothing; its first paint always comes after its polish. GUI thread only.
class QWidget;

// Holds the polish of `root` and of the widgets it holds now. A widget
// already polished stays as it is. Holding again does nothing.
void hold_polish(QWidget *root);
// Polishes what was held, each widget before the widgets inside it, and
// stops holding. Does nothing when nothing is held.
void release_polish(QWidget *root);
// Whether `root` holds back a polish.
bool polish_held(const QWidget *root);
