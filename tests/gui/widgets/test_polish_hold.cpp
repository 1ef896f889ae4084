#include "test_polish_hold.h"

#include "gui/theme/polish_hold.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <map>

namespace {

const QString kSheet = QStringLiteral("QLabel#Styled { font-size: 30px; font-weight: bold; color: #C00000; }");

// A box of a styled label with a plain label inside it.
QLabel *styled_box(QWidget *parent)
{
    auto *box = new QLabel(QStringLiteral("Caja"), parent);
    box->setObjectName(QStringLiteral("Styled"));
    auto *inner = new QLabel(QStringLiteral("dentro"), box);
    inner->setObjectName(QStringLiteral("Styled"));
    inner->move(0, 40);
    box->resize(200, 90);
    return box;
}

// The font size each widget had at its first paint.
class FirstPaint : public QObject
{
public:
    std::map<QObject *, int> painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted.count(watched))
            painted[watched] = static_cast<QWidget *>(watched)->font().pixelSize();
        return false;
    }
};

bool polished(const QWidget *w)
{
    return w->testAttribute(Qt::WA_WState_Polished);
}

} // namespace

// Shown inside a hidden parent, a held box and its inner label take no
// style; when the parent shows, both are styled before their first paint.
void TestPolishHold::heldUntilShownOnScreen()
{
    QWidget window;
    window.setStyleSheet(kSheet);
    auto *hidden = new QWidget(&window);
    hidden->setGeometry(0, 0, 250, 100);
    hidden->hide();
    window.resize(500, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QLabel *held = styled_box(hidden); // after the window's polish, which reaches hidden widgets too
    QLabel *inner = held->findChild<QLabel *>();
    hold_polish(held);
    held->show();
    QVERIFY(polish_held(held));
    QVERIFY(!polished(held) && !polished(inner));
    QVERIFY(held->font().pixelSize() != 30);

    FirstPaint first_paint;
    held->installEventFilter(&first_paint);
    inner->installEventFilter(&first_paint);
    hidden->show();
    QVERIFY(!polish_held(held));
    QVERIFY(polished(held) && polished(inner));
    QVERIFY(QTest::qWaitFor([&] { return first_paint.painted.size() == 2; }));
    for (const auto &[widget, pixel_size] : first_paint.painted)
        QCOMPARE(pixel_size, 30);
}

void TestPolishHold::releasedWhenAsked()
{
    QWidget window;
    window.setStyleSheet(kSheet);
    QLabel *held = styled_box(&window);
    hold_polish(held);
    held->ensurePolished();
    QVERIFY(!polished(held));
    release_polish(held);
    QVERIFY(!polish_held(held));
    QVERIFY(polished(held) && polished(held->findChild<QLabel *>()));
    QCOMPARE(held->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    release_polish(held); // nothing held: nothing happens
    QVERIFY(polished(held));
}

void TestPolishHold::polishedWidgetUnchanged()
{
    QWidget window;
    window.setStyleSheet(kSheet);
    QLabel *box = styled_box(&window);
    box->ensurePolished();
    hold_polish(box); // its polish has come already: nothing to hold back
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(polished(box));
    QCOMPARE(box->font().pixelSize(), 30);
}
