/*
 * Fills the style template by plain text replacement. style_placeholders() builds the names and
 * values anew on each call, and fill_style_template() applies them one after another to the whole
 * text, so the order of the list affects the result.
 */
#include "gui/theme/style_sheet.h"

#include "gui/mainwindow/theme_access.h"

namespace {

QString translucent(const QString &colour)
{
    QString digits = colour;
    while (digits.startsWith(u'#'))
        digits.remove(0, 1);
    // Qt reads eight digits as #AARRGGBB, so the alpha goes first: "#112233" becomes "#1A112233",
    // about a tenth opaque (26 of 255).
    return QStringLiteral("#1A") + digits;
}

QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

} // namespace

QList<QPair<QString, QString>> style_placeholders()
{
    // If @C_DORADO were replaced before @C_DORADO_TRANS, the longer name would turn into the
    // opaque colour followed by a stray "_TRANS". For @SIDEBAR_PAD, an icon size of 24 gives (50 -
    // 24) / 2, so "13px".
    return {
        {QStringLiteral("@C_VERDE_OSCURO_TRANS"), translucent(theme_text(C_VERDE_OSCURO))},
        {QStringLiteral("@C_DORADO_TRANS"), translucent(theme_text(C_DORADO))},
        {QStringLiteral("@C_BEIGE"), theme_text(C_BEIGE)},
        {QStringLiteral("@C_GRIS_OSCURO"), theme_text(C_GRIS_OSCURO)},
        {QStringLiteral("@C_VERDE_CLARO"), theme_text(C_VERDE_CLARO)},
        {QStringLiteral("@C_VERDE_OSCURO"), theme_text(C_VERDE_OSCURO)},
        {QStringLiteral("@C_DORADO"), theme_text(C_DORADO)},
        {QStringLiteral("@FONT_PRIMARY"),
         QStringLiteral("'") + theme_text(APP_FONT_PRIMARY) + QStringLiteral("', sans-serif")},
        {QStringLiteral("@FONT_TITLE"), theme_text(METRICS.FONT_SIZE_TITLE)},
        {QStringLiteral("@FONT_BODY"), theme_text(METRICS.FONT_SIZE_BODY)},
        {QStringLiteral("@FONT_SMALL"), theme_text(METRICS.FONT_SIZE_SMALL)},
        {QStringLiteral("@FONT_TINY"), theme_text(METRICS.FONT_SIZE_TINY)},
        {QStringLiteral("@INPUT_HEIGHT"), px(METRICS.INPUT_HEIGHT)},
        {QStringLiteral("@PILL_RADIUS"), px(6)},
        {QStringLiteral("@BOX_RADIUS"), px(8)},
        {QStringLiteral("@SEC_BTN_RADIUS"), px(4)},
        {QStringLiteral("@SIDEBAR_PAD"), px((50 - METRICS.ICON_SIZE_BASE) / 2)},
    };
}

QString fill_style_template(QString text)
{
    // Later passes also scan the values already put in, so no value may contain the name of a
    // later placeholder.
    for (const auto &[name, value] : style_placeholders())
        text.replace(name, value);
    return text;
}
