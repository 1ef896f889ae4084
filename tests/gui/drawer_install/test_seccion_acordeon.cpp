/*
 * Checks an accordion section as a shown widget: its measures on three screen sizes, its opening
 * and closing, and the order of its rows. The measures come from the global METRICS, which
 * builtCollapsed() calibrates before it builds a section and cleanup() puts back. The arrow in the
 * label and the visibility of content_area are two signs of one state, so they are checked
 * together. Rows arrive ready-made through agregar_recurso() or as functions through
 * add_row_when_opened(), and content_layout shows the order they ended in.
 */
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include "base/theme/theme.h"
#include "gui/drawer/seccion_acordeon.h"
#include "test_drawer_install.h"

// METRICS outlives each test, and a failed comparison leaves the test function early. Resetting it
// here rather than at the end of builtCollapsed() keeps a calibration to 700, for example, from
// reaching the next test.
void TestSeccionAcordeon::cleanup()
{
    METRICS = ThemeMetrics();
}

void TestSeccionAcordeon::builtCollapsed_data()
{
    QTest::addColumn<int>("screen");
    QTest::addColumn<int>("button_height");
    QTest::addColumn<QMargins>("title_margins");
    QTest::addColumn<int>("content"); // margins and spacing of the rows

    QTest::newRow("spacious") << 1080 << 45 << QMargins(7, 3, 3, 3) << 3;
    QTest::newRow("compact") << 800 << 38 << QMargins(5, 2, 2, 2) << 2;
    QTest::newRow("ultra-compact") << 700 << 32 << QMargins(2, 1, 1, 1) << 1;
}

void TestSeccionAcordeon::builtCollapsed()
{
    QFETCH(int, screen);
    QFETCH(int, button_height);
    QFETCH(QMargins, title_margins);
    QFETCH(int, content);

    METRICS = ThemeMetrics();
    // Calibration comes before the section is built, because the measures checked below are the
    // ones it takes up when it is constructed.
    METRICS.calibrate_to_screen(screen);
    SeccionAcordeon section("Profesional", "#40684D");
    // A child of a hidden parent is never visible, so without show() the check that the content is
    // hidden would pass whatever the section did.
    section.show();
    QCOMPARE(section.lbl_toggle->text(), "Profesional ▼");
    QCOMPARE(section.flecha, "▼");
    QVERIFY(!section.content_area->isVisible());
    // The title is drawn by a label laid over the button, which can wrap where a button's text
    // cannot. The button therefore has no text, and the label must let the mouse through to it.
    QCOMPARE(section.btn_toggle->text(), QString());
    QCOMPARE(section.btn_toggle->objectName(), "AccordionToggleBtn");
    QCOMPARE(section.lbl_toggle->objectName(), "AccordionToggleLabel");
    QCOMPARE(section.lbl_toggle->styleSheet(), "color: #40684D;");
    QVERIFY(section.lbl_toggle->testAttribute(Qt::WA_TransparentForMouseEvents));
    QVERIFY(section.lbl_toggle->wordWrap());
    QCOMPARE(section.btn_toggle->minimumHeight(), button_height);
    QCOMPARE(section.btn_toggle->minimumWidth(), 100);
    QCOMPARE(section.btn_toggle->layout()->contentsMargins(), title_margins);
    QCOMPARE(section.content_layout->contentsMargins(), QMargins(content, content, content, content));
    QCOMPARE(section.content_layout->spacing(), content);
    QCOMPARE(section.content_area->styleSheet(),
             "QWidget { background-color: #ffffff; border-left: 1px solid #E5E7EB; border-right: 1px solid #E5E7EB; "
             "border-bottom: 1px solid #E5E7EB; border-bottom-left-radius: 4px; border-bottom-right-radius: 4px; }");
}

void TestSeccionAcordeon::toggles()
{
    SeccionAcordeon section("Profesional", "#40684D");
    section.show();
    // Starting from closed, three clicks open, close and open again. The third label also shows
    // that the arrow is replaced and not appended to the last one.
    const QStringList expected = {"Profesional ▲", "Profesional ▼", "Profesional ▲"};
    for (const QString &label : expected) {
        section.btn_toggle->click();
        QCOMPARE(section.lbl_toggle->text(), label);
        QCOMPARE(section.content_area->isVisible(), label.endsWith("▲"));
        QCOMPARE(section.titulo_base, "Profesional");
    }
}

void TestSeccionAcordeon::clickOnTitleTextToggles()
{
    SeccionAcordeon section("Una sección con un título largo", "#BF8724");
    section.resize(300, 120);
    section.show();
    // The click below needs a native window that is on screen; before that windowHandle() may be
    // null.
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    const QPoint on_text = section.lbl_toggle->mapTo(&section, section.lbl_toggle->rect().center());
    // Delivered as the window system would: the label lets the click through.
    QTest::mouseClick(section.windowHandle(), Qt::LeftButton, {}, on_text);
    // The click enters through the window and not the button, so the result is polled for.
    QTRY_VERIFY(section.content_area->isVisible());
    QCOMPARE(section.lbl_toggle->text(), "Una sección con un título largo ▲");
}

void TestSeccionAcordeon::rowsInOrder()
{
    SeccionAcordeon section("Gratis", "#77A67E");
    section.show();
    section.toggle(); // an empty section opens too
    QVERIFY(section.content_area->isVisible());
    for (const char *name : {"primera", "segunda", "tercera"})
        section.agregar_recurso(new QLabel(name));
    QStringList shown;
    // The cast is used unchecked, as the layout is expected to hold just the labels added above.
    for (int i = 0; i < section.content_layout->count(); ++i)
        shown << qobject_cast<QLabel *>(section.content_layout->itemAt(i)->widget())->text();
    QCOMPARE(shown, (QStringList{"primera", "segunda", "tercera"}));
}

void TestSeccionAcordeon::deferredRowsMadeOnFirstOpening()
{
    SeccionAcordeon section("Master", "#BF8724");
    section.show();
    int made = 0;
    // Returns a function that builds the label when called. The counter is captured by reference,
    // so `made` tells at any moment how many of them have run.
    const auto row = [&made](const char *name) {
        return [&made, name] {
            ++made;
            return new QLabel(name);
        };
    };
    section.add_row_when_opened(row("primera"));
    section.add_row_when_opened(row("segunda"));
    QCOMPARE(made, 0); // nothing is built while the section is closed
    section.agregar_recurso(new QLabel("tercera")); // a plain row keeps its place after them
    // Both waiting rows had to be built for the plain one, although the section is still closed;
    // otherwise "tercera" would have come first.
    QCOMPARE(made, 2);
    section.add_row_when_opened(row("cuarta"));
    section.toggle();
    // Opening builds just the one row still waiting: 2 + 1 = 3.
    QCOMPARE(made, 3);
    section.add_row_when_opened(row("quinta")); // open: made at once
    QCOMPARE(made, 4);
    // Closing and opening once more must not run the functions again.
    section.toggle();
    section.toggle();
    QCOMPARE(made, 4); // each row is made once
    QStringList shown;
    for (int i = 0; i < section.content_layout->count(); ++i)
        shown << qobject_cast<QLabel *>(section.content_layout->itemAt(i)->widget())->text();
    QCOMPARE(shown, (QStringList{"primera", "segunda", "tercera", "cuarta", "quinta"}));
}
