/*
 * Checks how placeholders in the style template are turned into colours, fonts and sizes, and what
 * the window does with the result. The replacement is tested first on short texts, then on the
 * template in the resource bundle, whose filled text has to equal the window's style sheet, and
 * last with the template absent.
 */
#include "test_mainwindow.h"

#include "support/test_env.h"

#include "base/settings/logger.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/theme/style_sheet.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QTest>

// Order matters because a short name can be the start of a longer one. Were @C_DORADO replaced
// first, @C_DORADO_TRANS would turn into #BF8724_TRANS, which is no colour.
void TestStyleSheet::placeholderOrder()
{
    const auto placeholders = style_placeholders();
    QCOMPARE(placeholders.size(), 17);
    QStringList names;
    for (const auto &p : placeholders)
        names << p.first;
    QCOMPARE(names.at(0), QStringLiteral("@C_VERDE_OSCURO_TRANS"));
    QCOMPARE(names.at(1), QStringLiteral("@C_DORADO_TRANS"));
    // No placeholder is replaced after another that it begins with.
    for (int i = 0; i < names.size(); ++i)
        for (int j = 0; j < i; ++j)
            QVERIFY2(!names[i].startsWith(names[j]), qPrintable(names[i] + QStringLiteral(" after ") + names[j]));
}

void TestStyleSheet::fill_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("filled");
    QTest::newRow("green trans") << QStringLiteral("a: @C_VERDE_OSCURO_TRANS;") << QStringLiteral("a: #1A40684D;");
    QTest::newRow("gold trans") << QStringLiteral("@C_DORADO_TRANS @C_DORADO") << QStringLiteral("#1ABF8724 #BF8724");
    QTest::newRow("font") << QStringLiteral("font-family: @FONT_PRIMARY;")
                          << QStringLiteral("font-family: 'Inter', sans-serif;");
    QTest::newRow("every occurrence") << QStringLiteral("@C_BEIGE @C_BEIGE") << QStringLiteral("#F4F5F0 #F4F5F0");
    QTest::newRow("radii") << QStringLiteral("@PILL_RADIUS @BOX_RADIUS @SEC_BTN_RADIUS")
                           << QStringLiteral("6px 8px 4px");
    // Unknown names stay as they are, and matching is case-sensitive: @c_beige is kept although
    // @C_BEIGE has a value.
    QTest::newRow("other at-words") << QStringLiteral("@media @C_ROJO @c_beige")
                                    << QStringLiteral("@media @C_ROJO @c_beige");
    QTest::newRow("no placeholders") << QStringLiteral("QLabel { color: red; }")
                                     << QStringLiteral("QLabel { color: red; }");
    // The expected text is built from METRICS, so the row holds in whichever density tier is
    // active. The padding centres an icon in the 50 px collapsed sidebar: (50 - 24) / 2 = 13, and
    // 13 + 24 + 13 = 50.
    QTest::newRow("sizes of the tier") << QStringLiteral(
        "@FONT_TITLE @FONT_BODY @FONT_SMALL @FONT_TINY @INPUT_HEIGHT @SIDEBAR_PAD")
                                       << theme_text(METRICS.FONT_SIZE_TITLE) + u' '
            + theme_text(METRICS.FONT_SIZE_BODY) + u' ' + theme_text(METRICS.FONT_SIZE_SMALL) + u' '
            + theme_text(METRICS.FONT_SIZE_TINY) + u' ' + QString::number(METRICS.INPUT_HEIGHT) + QStringLiteral("px ")
            + QString::number((50 - METRICS.ICON_SIZE_BASE) / 2) + QStringLiteral("px");
}

void TestStyleSheet::fill()
{
    QFETCH(QString, text);
    QFETCH(QString, filled);
    QCOMPARE(fill_style_template(text), filled);
    if (METRICS.ICON_SIZE_BASE == 24)
        QCOMPARE(fill_style_template(QStringLiteral("@SIDEBAR_PAD")), QStringLiteral("13px"));
}

void TestStyleSheet::shippedTemplateUsesOnlyKnownPlaceholders()
{
    QVERIFY(QResource::registerResource(QStringLiteral(VD_BUILD_DIR "/resources.rcc")));
    QFile file(QStringLiteral(":/assets/style.qss"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    const QString filled = fill_style_template(text);
    QVERIFY2(!filled.contains(u'@'), qPrintable(filled.mid(filled.indexOf(u'@'), 30)));
    // A name replaced too early loses its '@' and leaves its tail behind, which the check for '@'
    // cannot see.
    QVERIFY(!filled.contains(QStringLiteral("_TRANS")));

    TestEnv env;
    MainWindow window;
    QCOMPARE(window.styleSheet(), filled);
}

void TestStyleSheet::missingTemplateLogsWarning()
{
    TestEnv env;
    // Has to exist before the window, since the warning is logged while the window is being built.
    vdlog::Capture capture;
    MainWindow window;
    QCOMPARE(window.styleSheet(), QString());
    const QString warning = QStringLiteral("WARNING - No se encontró el archivo de estilos en: :/assets/style.qss");
    QCOMPARE(capture.lines().count(warning), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("VA Dovada v2.4.0 - Proyecto: [ Sin Guardar ]"));
    QVERIFY(window.btn_import->icon().isNull()); // no bundle: empty icons, texts unchanged
    QCOMPARE(window.btn_import->text(), QStringLiteral(" Importar"));
    QCOMPARE(window.logo_label->text(), QStringLiteral("ZQ"));
}
