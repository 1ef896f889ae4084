/*
 * Builds the style sheet texts for the drawings panel, for its count of ticked rows and for the
 * phase page. The panel and phase sheets are raw string templates with @name marks, which one
 * helper fills from METRICS and the theme's texts; the count's short sheet uses numbered arguments
 * instead. A call reads the sizes and colours afresh and returns a new string, so the calls share
 * no state, and a widget keeps the text it was given until its caller sets another.
 */
#include "gui/drawings/drawings_style.h"

#include "gui/mainwindow/theme_access.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Style sheet lengths need a unit, so the sizes worked out as numbers go through here: 12 gives
// "12px".
QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

// Replaces each "@name" by its value; longer names first, so "@h1" never eats "@h10".
QString fill(QString sheet, std::initializer_list<std::pair<const char *, QString>> values)
{
    std::vector<std::pair<QString, QString>> sorted;
    // The "@" is put in front of the name before the search, so plain words of the sheet, such as
    // "font" in "font-size", are left alone.
    for (const auto &[name, value] : values)
        sorted.emplace_back(QLatin1Char('@') + QLatin1String(name), value);
    // The phase sheet has both @border and @border_dark. Were @border filled first, @border_dark
    // would become the border colour followed by "_dark", which is no colour. Two different names
    // of equal length can't be the start of one another, so their order among themselves doesn't
    // matter.
    std::sort(sorted.begin(), sorted.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // A mark with no entry in the list stays in the sheet as it is, without a warning, so a new
    // @name needs its pair in the call as well.
    for (const auto &[name, value] : sorted)
        sheet.replace(name, value);
    return sheet;
}

} // namespace

// The selectors go by object name, so a widget is styled here only if its setObjectName text
// matches to the letter. A name changed on one side alone loses its rules silently.
QString planos_panel_style_sheet()
{
    const QString sheet = QStringLiteral(R"(
#PlanosCard { background-color: #FFFFFF; border: 1px solid #E5E7EB; border-radius: 12px; }
#PlanosHeader { background-color: #F9FAFB; border: none; border-bottom: 1px solid #E5E7EB;
    border-top-left-radius: 12px; border-top-right-radius: 12px; }
#PlanosTitle, #PlanosExportTitle, #PlanosExportHint, #PlanosSummaryLabel, #PlanoTitulo,
#PlanoSubtitulo { border: none; background: transparent; }
#PlanosTitle { font-weight: bold; font-size: @title; color: #374151; }
#PlanosBadge { font-weight: bold; font-size: @small; color: #4B5563; background-color: #E5E7EB;
    padding: 0px 8px; border-radius: 6px; }
#PlanosList { border: none; background: transparent; outline: none; }
#PlanosList::item { border-bottom: 1px solid #F3F4F6; padding-left: 5px; padding-right: 5px; }
#PlanosList::item:hover { background-color: #F8FAFC; }
#PlanosList::item:selected { background-color: @beige; }
#PiezaItemWidget { background: transparent; }
#PlanoIdBadge { background-color: @beige; font-weight: bold; color: @verde_oscuro; border: 1px solid @verde_claro;
    border-radius: 8px; font-size: @small; }
#PlanoTitulo { font-weight: bold; color: @gris; font-size: @body; }
#PlanoSubtitulo { color: #6B7280; font-size: @small; }
#PlanoEtiqueta { background-color: @beige; font-weight: bold; color: @gris; padding: 0px 12px; border-radius: 12px;
    font-size: @small; }
#PlanoPreviewBtn { background-color: #F3F4F6; color: @gris; border: 1px solid #D1D5DB; border-radius: @eye_radius;
    font-size: @body; padding: 0px; }
#PlanoPreviewBtn:hover { background-color: @beige; border: 1px solid @verde_claro; }
#PlanoIdBadge:disabled, #PlanoTitulo:disabled, #PlanoSubtitulo:disabled, #PlanoEtiqueta:disabled,
#PlanoPreviewBtn:disabled { color: #9CA3AF; }
#PlanoCheck::indicator { width: 22px; height: 22px; border-radius: 4px; border: 2px solid #D1D5DB; }
#PlanoCheck::indicator:checked { background-color: @verde_oscuro; border: 2px solid @verde_oscuro; image: none; }
#PlanosIcon { background-color: @beige; border: 1px solid @verde_claro; border-radius: @icon_radius;
    font-size: @icon_glyph; }
#PlanosExportTitle { font-weight: bold; font-size: @title; color: #1F2937; font-family: @font; }
#PlanosExportHint { font-size: @body; color: #6B7280; margin-bottom: @hint_gap; }
#PlanosSummaryBox { background-color: #F9FAFB; border: 1px solid #F3F4F6; border-radius: 8px; }
#PlanosSummaryLabel { font-weight: bold; font-size: @body; color: #4B5563; }
#PlanosProgress { border: none; background-color: #E5E7EB; border-radius: 4px; }
#PlanosProgress::chunk { background-color: @verde_claro; border-radius: 4px; }
)");
    // The font sizes go in as they are, so METRICS must hold them as texts with their unit; the
    // radii, glyph size and gap are numbers, cut to whole pixels by int(). The icon's radius is
    // half the side that build_export_card gives it (1.25 against 2.5 times ICON_SIZE_LARGE),
    // which makes it a circle: a size of 32 gives a side of 80 and a radius of 40. Change both
    // factors together.
    return fill(sheet,
                {
                    {"title", METRICS.FONT_SIZE_TITLE},
                    {"small", METRICS.FONT_SIZE_SMALL},
                    {"body", METRICS.FONT_SIZE_BODY},
                    {"beige", theme_text(C_BEIGE)},
                    {"verde_oscuro", theme_text(C_VERDE_OSCURO)},
                    {"verde_claro", theme_text(C_VERDE_CLARO)},
                    {"gris", theme_text(C_GRIS_OSCURO)},
                    {"font", theme_text(APP_FONT_PRIMARY)},
                    {"eye_radius", px(int(METRICS.ICON_SIZE_BASE / 2))},
                    {"icon_radius", px(int(1.25 * METRICS.ICON_SIZE_LARGE))},
                    {"icon_glyph", px(int(1.5 * METRICS.ICON_SIZE_LARGE))},
                    {"hint_gap", px(int(0.5 * METRICS.MARGIN_BASE))},
                });
}

// Bare declarations without a selector: they apply to the widget the sheet is set on.
QString planos_count_style_sheet(bool any_ticked)
{
    // This form of arg() puts the three texts in at once, so a "%" inside one of them is not taken
    // for another mark.
    return QStringLiteral("font-size: %1; font-weight: 900; border: none; font-family: %2; color: %3;")
        .arg(METRICS.FONT_SIZE_H1, theme_text(APP_FONT_PRIMARY),
             any_ticked ? theme_text(C_VERDE_OSCURO) : QStringLiteral("#9CA3AF"));
}

QString planos_phase_style_sheet()
{
    // "#DrawingsActionBar QPushButton" outweighs a bare "#BtnPlanosNav", because it names a type
    // as well as an id. It therefore sets just the top and bottom padding and leaves the sides to
    // the two button rules. Their :hover and :pressed rules do win over it, through the state they
    // name.
    const QString sheet = QStringLiteral(R"(
#DrawingsPhase { background-color: @surface_alt; font-family: @font; }
#DrawingsActionBar { background-color: @surface_bg; border: none; border-bottom: 1px solid @border_mid; }
#DrawingsActionBar QPushButton { background-color: @surface_bg; color: @text_dark; border: 1px solid @border_dark;
    padding-top: 0px; padding-bottom: 0px; border-radius: 6px; font-weight: bold; font-family: @font;
    font-size: @body; }
#DrawingsActionBar QPushButton:disabled { color: @text_muted; }
#BtnPlanosNav { padding-left: 16px; padding-right: 16px; }
#BtnPlanosNav:hover { background-color: @surface_alt; border: 1px solid @text_secondary; color: @text_primary; }
#BtnPlanosNav:pressed { background-color: @border; }
#BtnPlanosAction { padding-left: 15px; padding-right: 15px; }
#BtnPlanosAction:hover { background-color: @surface_alt; color: @text_primary; }
)");
    return fill(sheet,
                {
                    {"surface_alt", theme_text(C_SURFACE_ALT)},
                    {"surface_bg", theme_text(C_SURFACE_BG)},
                    {"border_mid", theme_text(C_BORDER_MID)},
                    {"border_dark", theme_text(C_BORDER_DARK)},
                    {"border", theme_text(C_BORDER)},
                    {"text_dark", theme_text(C_TEXT_DARK)},
                    {"text_muted", theme_text(C_TEXT_MUTED)},
                    {"text_secondary", theme_text(C_TEXT_SECONDARY)},
                    {"text_primary", theme_text(C_TEXT_PRIMARY)},
                    {"font", theme_text(APP_FONT_PRIMARY)},
                    {"body", METRICS.FONT_SIZE_BODY},
                });
}
