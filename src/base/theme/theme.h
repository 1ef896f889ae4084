#pragma once
// The look of the whole application in one place: density metrics, palette,
// font family names and the version text. Plain data, no widgets.
#include "base/paths/version.h"

#include <QLatin1String>
#include <QString>

// Font sizes are style-sheet texts ("10pt"); every other member is pixels.
class ThemeMetrics
{
public:
    ThemeMetrics(); // the spacious tier

    // Chooses the density tier by screen height (device-independent pixels):
    // below 768 ultra-compact, below 900 compact, else the current values
    // stay (spacious for a fresh object). Logs the tier it chose.
    void calibrate_to_screen(int screen_height);

    QString FONT_SIZE_H1;
    QString FONT_SIZE_H2;
    QString FONT_SIZE_H3;
    QString FONT_SIZE_TITLE;
    QString FONT_SIZE_BODY;
    QString FONT_SIZE_SMALL;
    QString FONT_SIZE_TINY;
    QString FONT_SIZE_MICRO;
    int MARGIN_BASE = 0;
    int MARGIN_SMALL = 0;
    int MARGIN_LARGE = 0;
    int MARGIN_XL = 0;
    int SPACING_BASE = 0;
    int SPACING_SMALL = 0;
    int BUTTON_HEIGHT = 0;
    int INPUT_HEIGHT = 0;
    int ICON_SIZE_BASE = 0;
    int ICON_SIZE_LARGE = 0;
    int SCROLLBAR_WIDTH = 0;
    int TABLE_ROW_HEIGHT = 0;
    int HEADER_HEIGHT = 0;
    int SIDEBAR_WIDTH = 0;
    int QML_LEFT_PANEL = 0;
    int MODAL_WIDTH_LARGE = 0;

    struct Tier; // one column of the tier table

private:
    void apply(const Tier &tier);
};

// The one metrics object of the process: calibrated once at start-up, before
// the first window is built, then only read (GUI thread).
extern ThemeMetrics METRICS;

// Brand
inline constexpr QLatin1String C_GRIS_OSCURO("#515150");
inline constexpr QLatin1String C_DORADO("#BF8724");
inline constexpr QLatin1String C_VERDE_OSCURO("#40684D");
inline constexpr QLatin1String C_VERDE_CLARO("#77A67E");
inline constexpr QLatin1String C_BEIGE("#F4F5F0");
inline constexpr QLatin1String C_BASE_CLARO("#c5caac");
inline constexpr QLatin1String C_BLANCO("#ffffff");
// Piece table column groups
inline constexpr QLatin1String C_TABLE_GROUP1("#C1D7C5");
inline constexpr QLatin1String C_TABLE_GROUP2("#E2E4E8");
inline constexpr QLatin1String C_TABLE_GROUP3("#E8DECA");
inline constexpr QLatin1String C_TABLE_GROUP4("#A9BCAE");
inline constexpr QLatin1String C_TABLE_GROUP5("#D6E4D1");
inline constexpr QLatin1String C_TABLE_GROUP6("#EBE5D9");
inline constexpr QLatin1String C_TABLE_GROUP7("#CFD8DC");
inline constexpr QLatin1String C_TABLE_GROUP8("#DFE2DB");
// Text
inline constexpr QLatin1String C_TEXT_PRIMARY("#111827");
inline constexpr QLatin1String C_TEXT_SECONDARY("#374151");
inline constexpr QLatin1String C_TEXT_MUTED("#6B7280");
inline constexpr QLatin1String C_TEXT_DARK("#475569");
// Surfaces
inline constexpr QLatin1String C_SURFACE_BG("#FFFFFF");
inline constexpr QLatin1String C_SURFACE_ALT("#F9FAFB");
inline constexpr QLatin1String C_SURFACE_HOVER("#F3F4F6");
inline constexpr QLatin1String C_SURFACE_DARK("#1F2937");
// Borders
inline constexpr QLatin1String C_BORDER_LIGHT("#E2E8F0");
inline constexpr QLatin1String C_BORDER("#E5E7EB");
inline constexpr QLatin1String C_BORDER_MID("#CBD5E1");
inline constexpr QLatin1String C_BORDER_DARK("#D1D5DB");
// Neutral
inline constexpr QLatin1String C_BLACK("#000000");
// States
inline constexpr QLatin1String C_SUCCESS("#22C55E");
inline constexpr QLatin1String C_WARNING("#F59E0B");
inline constexpr QLatin1String C_ERROR("#EF4444");
inline constexpr QLatin1String C_INFO("#3B82F6");
inline constexpr QLatin1String C_PURPLE("#8B5CF6");

// Font families; the files come from the resource bundle.
inline constexpr QLatin1String APP_FONT_PRIMARY("Inter");
inline constexpr QLatin1String APP_FONT_SECONDARY("Montserrat");
