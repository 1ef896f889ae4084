/*
 * Checks the theme's size tiers, palette, font names and version text against literal values. A
 * ThemeMetrics object is flattened into one line of text, so a single comparison covers its fonts
 * and sizes together, and three expected lines stand for the three tiers. The tier tests calibrate
 * a local object to a screen height and read what was logged meanwhile. The shared METRICS object
 * is only read here, so the tests do not depend on their order.
 */
#include "base/settings/logger.h"
#include "base/theme/theme.h"

#include <QTest>

namespace {

// Every attribute in table order, as one comparable text.
QString snapshot(const ThemeMetrics &m)
{
    // The order here must match the three expected lines below: eight font sizes first, then
    // sixteen numbers. Moving or adding a member means editing all three.
    QStringList s{m.FONT_SIZE_H1,   m.FONT_SIZE_H2,    m.FONT_SIZE_H3,   m.FONT_SIZE_TITLE,
                  m.FONT_SIZE_BODY, m.FONT_SIZE_SMALL, m.FONT_SIZE_TINY, m.FONT_SIZE_MICRO};
    // A braced list in a range-for needs one element type, so a member of another type than its
    // neighbours would not compile here.
    for (int v : {m.MARGIN_BASE, m.MARGIN_SMALL, m.MARGIN_LARGE, m.MARGIN_XL, m.SPACING_BASE, m.SPACING_SMALL,
                  m.BUTTON_HEIGHT, m.INPUT_HEIGHT, m.ICON_SIZE_BASE, m.ICON_SIZE_LARGE, m.SCROLLBAR_WIDTH,
                  m.TABLE_ROW_HEIGHT, m.HEADER_HEIGHT, m.SIDEBAR_WIDTH, m.QML_LEFT_PANEL, m.MODAL_WIDTH_LARGE})
        s << QString::number(v);
    return s.join(u' ');
}

// Values are read by position: the fifth font is FONT_SIZE_BODY (10pt here, 9pt in kCompact), and
// the seventh number is BUTTON_HEIGHT (45 here, 38 in kCompact).
const QString kSpacious =
    QStringLiteral("16pt 14pt 12pt 11pt 10pt 9pt 8pt 7pt 15 7 19 30 15 7 45 40 24 32 14 35 40 260 450 800");
const QString kCompact =
    QStringLiteral("14pt 12pt 11pt 10pt 9pt 8pt 7pt 6pt 10 5 13 20 10 5 38 34 20 28 10 30 35 220 380 700");
const QString kUltra =
    QStringLiteral("12pt 11pt 10pt 9pt 8pt 7pt 6pt 5pt 5 2 6 10 5 2 32 28 16 24 8 25 30 180 300 600");

} // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data supplies the
// rows for the test it is named after.
class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void freshObjectIsSpacious()
    {
        QCOMPARE(snapshot(ThemeMetrics()), kSpacious);
        // This holds only while nothing in the process has calibrated the shared object.
        QCOMPARE(snapshot(METRICS), kSpacious);
    }

    // The rows sit on both sides of each limit: 767 and 768 part ultra-compact from compact, 899
    // and 900 part compact from spacious. Height 0 gets no special treatment and falls into the
    // smallest tier.
    void tiers_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("767 ultra-compact")
            << 767 << kUltra
            << QStringLiteral("INFO - Pantalla ultra-compacta detectada (Alto: 767px). Maximizando espacio.");
        QTest::newRow("768 compact (--force-compact)")
            << 768 << kCompact
            << QStringLiteral("INFO - Pantalla compacta detectada (Alto: 768px). Ajustando densidad.");
        QTest::newRow("899 compact") << 899 << kCompact
                                     << QStringLiteral(
                                            "INFO - Pantalla compacta detectada (Alto: 899px). Ajustando densidad.");
        QTest::newRow("900 spacious")
            << 900 << kSpacious
            << QStringLiteral("INFO - Monitor grande detectado (Alto: 900px). Modo Espacioso mantenido.");
        QTest::newRow("0 ultra-compact")
            << 0 << kUltra
            << QStringLiteral("INFO - Pantalla ultra-compacta detectada (Alto: 0px). Maximizando espacio.");
    }

    void tiers()
    {
        QFETCH(int, height);
        QFETCH(QString, values);
        QFETCH(QString, logLine);
        ThemeMetrics m;
        // The capture must exist before the calibration, which logs while it runs.
        vdlog::Capture log;
        m.calibrate_to_screen(height);
        QCOMPARE(snapshot(m), values);
        // Comparing the whole list also proves that one calibration writes exactly one line.
        QCOMPARE(log.lines(), QStringList{logLine});
    }

    // Calibrating to a tall screen changes no metric; it only logs. After 800 has set the compact
    // values, 1080 leaves them in place, so the button height stays 38 and does not return to 45.
    void spaciousBranchKeepsEarlierTier()
    {
        ThemeMetrics m;
        m.calibrate_to_screen(800);
        vdlog::Capture log;
        m.calibrate_to_screen(1080);
        QCOMPARE(snapshot(m), kCompact);
        QCOMPARE(m.BUTTON_HEIGHT, 38);
        QCOMPARE(m.FONT_SIZE_BODY, QStringLiteral("9pt"));
        QVERIFY(log.contains(QStringLiteral("Monitor grande detectado (Alto: 1080px). Modo Espacioso mantenido.")));
    }

    void paletteAndFonts()
    {
        // The whole palette, its 33 colours as the theme defines them.
#define VD_COLOUR(name) QStringLiteral(#name "=") + QString(name)
        // Each entry joins the constant's name to its value, as in "C_BLACK=#000000", so a failure
        // names the colour and two swapped colours cannot pass.
        const QStringList palette = {VD_COLOUR(C_GRIS_OSCURO),   VD_COLOUR(C_DORADO),         VD_COLOUR(C_VERDE_OSCURO),
                                     VD_COLOUR(C_VERDE_CLARO),   VD_COLOUR(C_BEIGE),          VD_COLOUR(C_BASE_CLARO),
                                     VD_COLOUR(C_BLANCO),        VD_COLOUR(C_TABLE_GROUP1),   VD_COLOUR(C_TABLE_GROUP2),
                                     VD_COLOUR(C_TABLE_GROUP3),  VD_COLOUR(C_TABLE_GROUP4),   VD_COLOUR(C_TABLE_GROUP5),
                                     VD_COLOUR(C_TABLE_GROUP6),  VD_COLOUR(C_TABLE_GROUP7),   VD_COLOUR(C_TABLE_GROUP8),
                                     VD_COLOUR(C_TEXT_PRIMARY),  VD_COLOUR(C_TEXT_SECONDARY), VD_COLOUR(C_TEXT_MUTED),
                                     VD_COLOUR(C_TEXT_DARK),     VD_COLOUR(C_SURFACE_BG),     VD_COLOUR(C_SURFACE_ALT),
                                     VD_COLOUR(C_SURFACE_HOVER), VD_COLOUR(C_SURFACE_DARK),   VD_COLOUR(C_BORDER_LIGHT),
                                     VD_COLOUR(C_BORDER),        VD_COLOUR(C_BORDER_MID),     VD_COLOUR(C_BORDER_DARK),
                                     VD_COLOUR(C_BLACK),         VD_COLOUR(C_SUCCESS),        VD_COLOUR(C_WARNING),
                                     VD_COLOUR(C_ERROR),         VD_COLOUR(C_INFO),           VD_COLOUR(C_PURPLE)};
#undef VD_COLOUR
        // Same order as the list above. The comparison is case-sensitive, so #c5caac and #ffffff
        // stay in lower case while C_SURFACE_BG is #FFFFFF.
        const char *const expected_pairs[] = {
            "C_GRIS_OSCURO=#515150",    "C_DORADO=#BF8724",        "C_VERDE_OSCURO=#40684D", "C_VERDE_CLARO=#77A67E",
            "C_BEIGE=#F4F5F0",          "C_BASE_CLARO=#c5caac",    "C_BLANCO=#ffffff",       "C_TABLE_GROUP1=#C1D7C5",
            "C_TABLE_GROUP2=#E2E4E8",   "C_TABLE_GROUP3=#E8DECA",  "C_TABLE_GROUP4=#A9BCAE", "C_TABLE_GROUP5=#D6E4D1",
            "C_TABLE_GROUP6=#EBE5D9",   "C_TABLE_GROUP7=#CFD8DC",  "C_TABLE_GROUP8=#DFE2DB", "C_TEXT_PRIMARY=#111827",
            "C_TEXT_SECONDARY=#374151", "C_TEXT_MUTED=#6B7280",    "C_TEXT_DARK=#475569",    "C_SURFACE_BG=#FFFFFF",
            "C_SURFACE_ALT=#F9FAFB",    "C_SURFACE_HOVER=#F3F4F6", "C_SURFACE_DARK=#1F2937", "C_BORDER_LIGHT=#E2E8F0",
            "C_BORDER=#E5E7EB",         "C_BORDER_MID=#CBD5E1",    "C_BORDER_DARK=#D1D5DB",  "C_BLACK=#000000",
            "C_SUCCESS=#22C55E",        "C_WARNING=#F59E0B",       "C_ERROR=#EF4444",        "C_INFO=#3B82F6",
            "C_PURPLE=#8B5CF6"};
        QStringList expected;
        for (const char *pair : expected_pairs)
            expected << QString::fromLatin1(pair);
        QCOMPARE(palette.size(), 33);
        QCOMPARE(palette, expected);
        QCOMPARE(QString(APP_FONT_PRIMARY), QStringLiteral("Inter"));
        QCOMPARE(QString(APP_FONT_SECONDARY), QStringLiteral("Montserrat"));
        // The update tests of the drawer's about page build their expected text and server answers
        // around this version, so a new one has to be carried over there.
        QCOMPARE(QString(APP_VERSION), QStringLiteral("2.4.0"));
        // Usable straight in style-sheet texts.
        const QString rule = QStringLiteral("color: ") + C_TEXT_PRIMARY + QStringLiteral(";");
        QCOMPARE(rule, QStringLiteral("color: #111827;"));
    }
};

// The guiless main creates a QCoreApplication, enough for texts and numbers but not for widgets.
// The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTheme)
#include "test_theme.moc"
