#pragma once
// Style sheets of the drawings phase, made from METRICS and the palette when
// the widgets are built. The panel carries one sheet for itself, its list and
// every row (parts styled by object name), so a list of hundreds of rows is
// styled from one parsed sheet instead of one sheet per label.
#include <QString>

// The panel's cards, list and the rows' parts.
QString planos_panel_style_sheet();
// The count of ticked rows: grey when nothing is ticked.
QString planos_count_style_sheet(bool any_ticked);
// The phase page and its action bar.
QString planos_phase_style_sheet();
