/*
 * Builds AnnouncementDialog from JSON literals and checks its texts, buttons, links, dragging and
 * width. Qt Test calls a _data function first, then runs the function of the same name once per
 * row, with QFETCH and QTEST picking columns by name. Where links matter, a RecordingDesktop is
 * passed to the dialog and collects the addresses it is asked to open, so that a click can be
 * compared with a list. Dragging is driven by hand-made mouse events, and the width test swaps the
 * global METRICS while a row runs.
 */
#include "test_drawer.h"

#include "base/core/json_metatype.h"
#include "base/settings/logger.h"
#include "base/theme/theme.h"
#include "gui/announcement_dialog.h"
#include "platform/desktop.h"

#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// Takes literal text so that a row can hold nulls, wrong types and missing keys just as an
// announcement might carry them.
Json record(const char *text)
{
    return Json::parse(text);
}

// sendEvent delivers at once, so the widget has handled the event when this returns and its state
// can be compared on the next line. The global point is worked out from where the widget stands at
// the time of the call: once the window has moved, the same local point lies elsewhere on the
// screen. button is the one that changed, buttons are those held down, so a move passes NoButton
// for the first.
void send_mouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace

void TestAnnouncementDialog::buttons_data()
{
    QTest::addColumn<Json>("data");
    QTest::addColumn<bool>("has_action");
    QTest::addColumn<QString>("action_text");
    QTest::addColumn<QString>("opened"); // after clicking the action button; empty: nothing
    QTest::addColumn<QString>("refused"); // the log line of a refused link
    // No link, an empty one and one of blanks alone have the same result: no action button is
    // made.
    QTest::newRow("no link") << record("{}") << false << ""
                             << ""
                             << "";
    QTest::newRow("empty link") << record(R"({"url_accion": ""})") << false << ""
                                << ""
                                << "";
    QTest::newRow("blanks only") << record(R"({"url_accion": "  \t "})") << false << ""
                                 << ""
                                 << "";
    // A caption does not bring the button by itself; without a text as link, "Ir" is ignored.
    QTest::newRow("link not a text") << record(R"({"url_accion": null, "texto_boton": "Ir"})") << false << ""
                                     << ""
                                     << "";
    // The blanks are trimmed before the link is opened. With no texto_boton the caption falls back
    // to "Ver más".
    QTest::newRow("blanks around") << record(R"({"url_accion": "  https://x.example/a  "})") << true << "Ver más"
                                   << "https://x.example/a"
                                   << "";
    // The scheme is accepted in capitals. Both sides are compared as QUrl, which lowers the scheme
    // while parsing, so this row pins the capital A of the path and not the spelling of the
    // scheme.
    QTest::newRow("capital scheme") << record(R"({"url_accion": "HTTPS://x.example/A", "texto_boton": "Leer"})") << true
                                    << "Leer"
                                    << "HTTPS://x.example/A"
                                    << "";
    QTest::newRow("plain http") << record(R"({"url_accion": "http://x.example/"})") << true << "Ver más"
                                << "http://x.example/"
                                << "";
    // An empty caption is still a text and is kept; the default is for a missing caption or one of
    // another type, as in the next row.
    QTest::newRow("empty caption") << record(R"({"url_accion": "https://x.example", "texto_boton": ""})") << true << ""
                                   << "https://x.example"
                                   << "";
    QTest::newRow("caption not a text") << record(R"({"url_accion": "https://x.example", "texto_boton": 3})") << true
                                        << "Ver más"
                                        << "https://x.example"
                                        << "";
    // The scheme does not decide whether the button is there: it is shown for a mail link too, and
    // the refusal comes at the click, with a log line that quotes the address.
    QTest::newRow("mail link") << record(R"({"url_accion": "mailto:ana@x.example"})") << true << "Ver más"
                               << ""
                               << "Bloqueo de seguridad: Intento de abrir URL no permitida (mailto:ana@x.example)";
    // An address without a scheme is refused as it stands; it is not completed to https.
    QTest::newRow("no scheme") << record(R"({"url_accion": "x.example/promo"})") << true << "Ver más"
                               << ""
                               << "Bloqueo de seguridad: Intento de abrir URL no permitida (x.example/promo)";
}

void TestAnnouncementDialog::buttons()
{
    QFETCH(Json, data);
    QFETCH(bool, has_action);
    QFETCH(QString, opened);
    QFETCH(QString, refused);
    platform::RecordingDesktop desktop;
    // The dialog gets a pointer to desktop, which is declared first and therefore destroyed after
    // it.
    AnnouncementDialog dialog(data, nullptr, &desktop);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    // btn_accion stays null when there is no usable link, so it must be tested before it is used.
    QCOMPARE(dialog.btn_accion != nullptr, has_action);
    if (!has_action) {
        // Alone, the closing button reads "Entendido"; beside an action button it reads "Omitir".
        // Either way closing counts as a rejection.
        QCOMPARE(dialog.btn_cerrar->text(), QStringLiteral("Entendido"));
        QVERIFY(dialog.btn_cerrar->styleSheet().contains(QStringLiteral("padding: 0 24px")));
        dialog.btn_cerrar->click();
        QCOMPARE(rejected.count(), 1);
        QVERIFY(desktop.opened().isEmpty());
        return;
    }
    QCOMPARE(dialog.btn_cerrar->text(), QStringLiteral("Omitir"));
    QTEST(dialog.btn_accion->text(), "action_text");
    // Capturing starts after the dialog is built, so that the check for an empty log at the end
    // concerns the click alone.
    vdlog::Capture log;
    dialog.btn_accion->click();
    // An empty opened column marks a refused link: nothing reaches the desktop, neither signal is
    // sent, and the header button must still be able to close the dialog.
    if (opened.isEmpty()) {
        QVERIFY(desktop.opened().isEmpty());
        QVERIFY(log.contains(refused));
        QCOMPARE(accepted.count() + rejected.count(), 0); // stays open
        dialog.btn_close_header->click();
        QCOMPARE(rejected.count(), 1);
        return;
    }
    // The comparison with a one-entry list also rules out a link opened twice by one click.
    QCOMPARE(desktop.opened(), QList<QUrl>{QUrl(opened)});
    QCOMPARE(accepted.count(), 1);
    QVERIFY(log.lines().isEmpty());
}

void TestAnnouncementDialog::textsAndDefaults_data()
{
    QTest::addColumn<Json>("data");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("defaults") << record(R"({"id": 3})") << "Nuevo Comunicado"
                              << "";
    QTest::newRow("given") << record(R"({"titulo": "Feria 2024", "mensaje": "Visítanos."})") << "Feria 2024"
                           << "Visítanos.";
    // Only a missing title or one that is not a text gets "Nuevo Comunicado"; an empty title is
    // taken as given.
    QTest::newRow("empty title stays empty") << record(R"({"titulo": ""})") << ""
                                             << "";
    // A number and a list are not converted to text: the title takes its default and the message
    // becomes empty.
    QTest::newRow("not texts") << record(R"({"titulo": 5, "mensaje": ["a"]})") << "Nuevo Comunicado"
                               << "";
}

void TestAnnouncementDialog::textsAndDefaults()
{
    QFETCH(Json, data);
    AnnouncementDialog dialog(data);
    QTEST(dialog.lbl_titulo->text(), "title");
    QTEST(dialog.lbl_mensaje->text(), "message");
    QVERIFY(dialog.lbl_titulo->wordWrap() && dialog.lbl_mensaje->wordWrap());
    QCOMPARE(dialog.windowFlags(), Qt::FramelessWindowHint | Qt::Dialog);
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(dialog.btn_close_header->text(), QStringLiteral("×"));
    QCOMPARE(dialog.btn_close_header->size(), QSize(METRICS.ICON_SIZE_BASE, METRICS.ICON_SIZE_BASE));
}

// With AutoText a label may render markup from the announcement, anchors included. The test sends
// linkActivated itself, as a click on such an anchor would, and nothing may reach the desktop.
void TestAnnouncementDialog::labelsOpenNoLinks()
{
    platform::RecordingDesktop desktop;
    AnnouncementDialog dialog(record(R"({"titulo": "<a href='https://t.example'>t</a>",
                                         "mensaje": "<a href='https://m.example'>m</a>"})"),
                              nullptr, &desktop);
    for (QLabel *label : {dialog.lbl_titulo, dialog.lbl_mensaje}) {
        QCOMPARE(label->textFormat(), Qt::AutoText);
        QVERIFY(!label->openExternalLinks());
        emit label->linkActivated(QStringLiteral("https://m.example"));
    }
    QVERIFY(desktop.opened().isEmpty());
}

void TestAnnouncementDialog::drag_data()
{
    QTest::addColumn<int>("press_y");
    QTest::addColumn<int>("press_button");
    QTest::addColumn<int>("held");
    QTest::addColumn<bool>("moves");
    const int left = int(Qt::LeftButton);
    const int right = int(Qt::RightButton);
    // The strip that starts a drag is 60 pixels high, counted from 0: a press at 59 is the last
    // that moves the window, one at 60 the first that does not.
    QTest::newRow("left at 59") << 59 << left << left << true;
    QTest::newRow("left at 0") << 0 << left << left << true;
    QTest::newRow("left at 60") << 60 << left << left << false;
    QTest::newRow("right at 10") << 10 << right << right << false;
    QTest::newRow("middle at 10") << 10 << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
    // The press is a valid start, but the move is ignored because the held buttons must be the
    // left one alone.
    QTest::newRow("left and right held") << 10 << left << (left | right) << false;
}

void TestAnnouncementDialog::drag()
{
    QFETCH(int, press_y);
    QFETCH(int, press_button);
    QFETCH(int, held);
    QFETCH(bool, moves);
    AnnouncementDialog dialog(record(R"({"titulo": "T", "mensaje": "M"})"));
    dialog.move(200, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read after the window is exposed, since the window system may place it elsewhere than at
    // 200, 200.
    const QPoint start = dialog.pos();
    const QPoint press(100, press_y);
    const auto button = Qt::MouseButton(press_button);
    send_mouse(&dialog, QEvent::MouseButtonPress, press, button, button);
    // moves alone does not give the expected state. With left and right held, the press at 10 does
    // start a drag (left, 10 < 60) though the window later stays put, so the second half of the
    // condition covers that row.
    QCOMPARE(dialog._drag_active, moves || (press_button == int(Qt::LeftButton) && press_y < 60));
    send_mouse(&dialog, QEvent::MouseMove, press + QPoint(30, 20), Qt::NoButton, Qt::MouseButtons(held));
    // The window follows the pointer one to one: from (100, y) to (130, y + 20) it shifts by 30
    // and 20.
    QCOMPARE(dialog.pos(), moves ? start + QPoint(30, 20) : start);
    const QPoint after = dialog.pos();
    send_mouse(&dialog, QEvent::MouseButtonRelease, press + QPoint(30, 20), button, Qt::NoButton);
    QVERIFY(!dialog._drag_active);
    // Released: a move with the left button held no longer drags.
    send_mouse(&dialog, QEvent::MouseMove, press + QPoint(60, 40), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(dialog.pos(), after);
}

void TestAnnouncementDialog::widthsPerTier_data()
{
    QTest::addColumn<int>("screen_height");
    QTest::addColumn<int>("min_width");
    QTest::addColumn<int>("max_width");
    // The three heights fall into three different tiers. In each row the minimum is four fifths of
    // the maximum: 520 * 0.8 = 416, 455 * 0.8 = 364, 390 * 0.8 = 312.
    QTest::newRow("spacious") << 1080 << 416 << 520;
    QTest::newRow("compact") << 800 << 364 << 455;
    QTest::newRow("ultra-compact") << 700 << 312 << 390;
}

void TestAnnouncementDialog::widthsPerTier()
{
    QFETCH(int, screen_height);
    // METRICS is global and read by other tests too, so the row works on a fresh value and puts
    // this copy back at the end.
    const ThemeMetrics saved = METRICS;
    // Starting from defaults keeps a row from calibrating values that were already scaled.
    METRICS = ThemeMetrics();
    METRICS.calibrate_to_screen(screen_height);
    {
        // The inner block destroys the dialog while METRICS still holds the values it was built
        // with.
        AnnouncementDialog dialog(record(R"({"mensaje": "Un mensaje largo que ocupa varias líneas de texto."})"));
        QTEST(dialog.minimumWidth(), "min_width");
        QTEST(dialog.maximumWidth(), "max_width");
        QCOMPARE(dialog.layout()->contentsMargins().left(), METRICS.MARGIN_BASE);
    }
    METRICS = saved;
}
