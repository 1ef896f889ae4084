#include "base/settings/logger.h"
#include "base/theme/theme.h"

#include <QTest>

namespace {

// Every attribute in table order, as one comparable text.
QString snapshot(const ThemeMetrics &m)
{
    QStringList s{m.FONT_SIZE_H1, m.FONT_SIZE_H2, m.FONT_SIZE_H3, m.FONT_SIZE_TITLE, m.FONT_SIZE_BODY,
                  m.FONT_SIZE_SMALL, m.FONT_SIZE_TINY, m.FONT_SIZE_MICRO};
    for (int v : {m.MARGIN_BASE, m.MARGIN_SMALL, m.MARGIN_LARGE, m.MARGIN_XL, m.SPACING_BASE, m.SPACING_SMALL,
                  m.BUTTON_HEIGHT, m.INPUT_HEIGHT, m.ICON_SIZE_BASE, m.ICON_SIZE_LARGE, m.SCROLLBAR_WIDTH,
                  m.TABLE_ROW_HEIGHT, m.HEADER_HEIGHT, m.SIDEBAR_WIDTH, m.QML_LEFT_PANEL, m.MODAL_WIDTH_LARGE})
        s << QString::number(v);
    return s.join(u' ');
}

const QString kSpacious = QStringLiteral("16pt 14pt 12pt 11pt 10pt 9pt 8pt 7pt 15 7 19 30 15 7 45 40 24 32 14 35 40 260 450 800");
const QString kCompact = QStringLiteral("14pt 12pt 11pt 10pt 9pt 8pt 7pt 6pt 10 5 13 20 10 5 38 34 20 28 10 30 35 220 380 700");
const QString kUltra = QStringLiteral("12pt 11pt 10pt 9pt 8pt 7pt 6pt 5pt 5 2 6 10 5 2 32 28 16 24 8 25 30 180 300 600");

} // namespace

class TestTheme : public QObject
{
    Q_OBJECT
private slots:
    void freshObjectIsSpacious()
    {
        QCOMPARE(snapshot(ThemeMetrics()), kSpacious);
        QCOMPARE(snapshot(METRICS), kSpacious);
    }

    void tiers_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("767 ultra-compact") << 767 << kUltra
            << QStringLiteral("INFO - Pantalla ultra-compacta detectada (Alto: 767px). Maximizando espacio.");
        QTest::newRow("768 compact (--force-compact)") << 768 << kCompact
            << QStringLiteral("INFO - Pantalla compacta detectada (Alto: 768px). Ajustando densidad.");
        QTest::newRow("899 compact") << 899 << kCompact
            << QStringLiteral("INFO - Pantalla compacta detectada (Alto: 899px). Ajustando densidad.");
        QTest::newRow("900 spacious") << 900 << kSpacious
            << QStringLiteral("INFO - Monitor grande detectado (Alto: 900px). Modo Espacioso mantenido.");
        QTest::newRow("0 ultra-compact") << 0 << kUltra
            << QStringLiteral("INFO - Pantalla ultra-compacta detectada (Alto: 0px). Maximizando espacio.");
    }

    void tiers()
    {
        QFETCH(int, height);
        QFETCH(QString, values);
        QFETCH(QString, logLine);
        ThemeMetrics m;
        vdlog::Capture log;
        m.calibrate_to_screen(height);
        QCOMPARE(snapshot(m), values);
        QCOMPARE(log.lines(), QStringList{logLine});
    }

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
        QCOMPARE(QString(C_BASE_CLARO), QStringLiteral("#c5caac"));
        QCOMPARE(QString(C_BLANCO), QStringLiteral("#ffffff"));
        QCOMPARE(QString(C_VERDE_OSCURO), QStringLiteral("#40684D"));
        QCOMPARE(QString(C_BORDER), QStringLiteral("#E5E7EB"));
        QCOMPARE(QString(C_PURPLE), QStringLiteral("#8B5CF6"));
        QCOMPARE(QString(C_TABLE_GROUP8), QStringLiteral("#DFE2DB"));
        QCOMPARE(QString(APP_FONT_PRIMARY), QStringLiteral("Inter"));
        QCOMPARE(QString(APP_FONT_SECONDARY), QStringLiteral("Montserrat"));
        QCOMPARE(QString(APP_VERSION), QStringLiteral("2.4.0"));
        // Usable straight in style-sheet texts.
        const QString rule = QStringLiteral("color: ") + C_TEXT_PRIMARY + QStringLiteral(";");
        QCOMPARE(rule, QStringLiteral("color: #111827;"));
    }
};

QTEST_GUILESS_MAIN(TestTheme)
#include "test_theme.moc"
