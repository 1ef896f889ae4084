/*
 * Fills the application's shared size metrics from one of three fixed density tables. The
 * constructor loads the spacious one, and calibrate_to_screen() may later replace it with a denser
 * one. Both go through apply(), which overwrites every metric together, so values of two tiers
 * never mix. Code that has already copied a metric into a style sheet or layout keeps the old
 * value, so calibration has to come first.
 */
#include "base/theme/theme.h"

#include "base/settings/logger.h"

// The tables below fill these fields by position, so reordering or inserting a field means
// changing all three; swapped ints would still compile.
struct ThemeMetrics::Tier
{
    const char *h1, *h2, *h3, *title, *body, *small, *tiny, *micro;
    int margin_base, spacing_base, button, input, icon_base, icon_large, scrollbar, row, header, sidebar, qml_left,
        modal_large;
};

namespace {

constexpr ThemeMetrics::Tier kSpacious{"16pt", "14pt", "12pt", "11pt", "10pt", "9pt", "8pt", "7pt", 15,  15,
                                       45,     40,     24,     32,     14,     35,    40,    260,   450, 800};
constexpr ThemeMetrics::Tier kCompact{"14pt", "12pt", "11pt", "10pt", "9pt", "8pt", "7pt", "6pt", 10,  10,
                                      38,     34,     20,     28,     10,    30,    35,    220,   380, 700};
constexpr ThemeMetrics::Tier kUltraCompact{"12pt", "11pt", "10pt", "9pt", "8pt", "7pt", "6pt", "5pt", 5,   5,
                                           32,     28,     16,     24,    8,     25,    30,    180,   300, 600};

} // namespace

// The tier tables are constexpr, so they are ready before this constructor runs during static
// initialisation.
ThemeMetrics METRICS;

ThemeMetrics::ThemeMetrics()
{
    apply(kSpacious);
}

// Derived sizes follow their base, truncated towards zero (15 * 1.3 = 19.5 gives 19).
void ThemeMetrics::apply(const Tier &t)
{
    FONT_SIZE_H1 = QLatin1String(t.h1);
    FONT_SIZE_H2 = QLatin1String(t.h2);
    FONT_SIZE_H3 = QLatin1String(t.h3);
    FONT_SIZE_TITLE = QLatin1String(t.title);
    FONT_SIZE_BODY = QLatin1String(t.body);
    FONT_SIZE_SMALL = QLatin1String(t.small);
    FONT_SIZE_TINY = QLatin1String(t.tiny);
    FONT_SIZE_MICRO = QLatin1String(t.micro);
    MARGIN_BASE = t.margin_base;
    // Derived from the base assigned just above, so that must come first: base 5 gives small 2,
    // large 6 and XL 10.
    MARGIN_SMALL = int(MARGIN_BASE * 0.5);
    MARGIN_LARGE = int(MARGIN_BASE * 1.3);
    MARGIN_XL = MARGIN_BASE * 2;
    SPACING_BASE = t.spacing_base;
    SPACING_SMALL = int(SPACING_BASE * 0.5);
    BUTTON_HEIGHT = t.button;
    INPUT_HEIGHT = t.input;
    ICON_SIZE_BASE = t.icon_base;
    ICON_SIZE_LARGE = t.icon_large;
    SCROLLBAR_WIDTH = t.scrollbar;
    TABLE_ROW_HEIGHT = t.row;
    HEADER_HEIGHT = t.header;
    SIDEBAR_WIDTH = t.sidebar;
    QML_LEFT_PANEL = t.qml_left;
    MODAL_WIDTH_LARGE = t.modal_large;
}

void ThemeMetrics::calibrate_to_screen(int screen_height)
{
    const QString height = QString::number(screen_height);
    // The lower bound is tested first: 767 is ultra-compact, 768 to 899 compact, and 900 changes
    // nothing.
    if (screen_height < 768) {
        vdlog::info(QStringLiteral("Pantalla ultra-compacta detectada (Alto: ") + height
                    + QStringLiteral("px). Maximizando espacio."));
        apply(kUltraCompact);
    } else if (screen_height < 900) {
        vdlog::info(QStringLiteral("Pantalla compacta detectada (Alto: ") + height
                    + QStringLiteral("px). Ajustando densidad."));
        apply(kCompact);
    } else {
        // The spacious tier keeps whatever is set: only a fresh object is certain to be spacious.
        vdlog::info(QStringLiteral("Monitor grande detectado (Alto: ") + height
                    + QStringLiteral("px). Modo Espacioso mantenido."));
    }
}
