#pragma once
// Helpers of the proposal's widget tests (the tab with its QML view, the
// quotation page around it, the saved-module import dialog): the view's items
// by name, a user's clicks, keys and wheel in the view, the density tiers.
#include "base/pricing/quotation_engine.h"
#include "base/project/project_file.h"
#include "base/proposal/pdf_quote.h"
#include "base/proposal/proposal_model.h"
#include "base/proposal/proposal_values.h"
#include "base/region/app_country.h"
#include "base/settings/logger.h"
#include "base/settings/saved_modules_store.h"
#include "base/settings/settings_store.h"
#include "base/theme/theme.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/import_module_dialog.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/quotation_phase.h"
#include "scripted_prompts.h"
#include "support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWidget>
#include <QResource>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>

namespace proposal_gui {

// Once per program: the real resource bundle and the proposal's fixed clock and date.
inline void start_tests()
{
    static const bool registered = QResource::registerResource(QStringLiteral(VD_REAL_RCC));
    QVERIFY(registered);
    proposal::set_clock([] { return qint64(1751500000123456); });
    proposal::set_today([] { return QDate(2026, 7, 3); });
}

// A quotation page made with the metrics of a screen `screenHeight` high,
// sized as a `window` leaves it beside the sidebar.
inline std::unique_ptr<QuotationPhase> phase_for_screen(int screenHeight, QSize window)
{
    const ThemeMetrics saved = METRICS;
    METRICS = ThemeMetrics();
    METRICS.calibrate_to_screen(screenHeight);
    const int sidebar = METRICS.SIDEBAR_WIDTH;
    auto phase = std::make_unique<QuotationPhase>();
    METRICS = saved;
    phase->resize(window.width() - sidebar, window.height());
    return phase;
}

inline QQuickItem *view_item(CommercialProposalTab &tab, const QString &name)
{
    return tab.view_item(name);
}

// What a user's edit does in the view: the text changes, then the field's own signal.
inline void edit_field(QQuickItem *field, const QString &text, const char *signal)
{
    QVERIFY(field);
    field->setProperty("text", text);
    QVERIFY(QMetaObject::invokeMethod(field, signal));
}

inline void click(QQuickItem *button)
{
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

inline QStringList row_texts(const ImportModuleDialog &dialog)
{
    QStringList out;
    for (const auto &[chk, record] : dialog.checkboxes) {
        const auto *cost = chk->parentWidget()->findChildren<QLabel *>().value(0);
        out << chk->text() + QStringLiteral(" | ") + (cost ? cost->text() : QString());
    }
    return out;
}

// The left panel's flickable (inside the "leftScroll" view).
inline QQuickItem *left_flick(CommercialProposalTab &tab)
{
    QQuickItem *scroll = view_item(tab, QStringLiteral("leftScroll"));
    return scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
}

// An item's rectangle in the panel's content, whose top is 0 at contentY 0.
inline QRectF in_panel(QQuickItem *flick, QQuickItem *item)
{
    return item->mapRectToItem(flick->property("contentItem").value<QQuickItem *>(),
                               QRectF(0, 0, item->width(), item->height()));
}

// The card that holds a bank field.
inline QQuickItem *card_of(QQuickItem *field)
{
    QQuickItem *card = field;
    while (card && card->parentItem() && !card->parentItem()->inherits("QQuickColumn"))
        card = card->parentItem();
    return card;
}

// A click in the middle of an item, in the view's window, as the mouse gives it.
inline void click_at(CommercialProposalTab &tab, QQuickItem *item)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(tab.quick_widget, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

// Keys typed into the view; a letter beyond ASCII comes as its text, as a keyboard layout gives it.
inline void type_text(QWidget *view, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(view, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// One notch of the mouse wheel (down when `down`) over the middle of an item.
inline void wheel_over(CommercialProposalTab &tab, QQuickItem *item, bool down)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QWheelEvent event(at, tab.quick_widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A flickable drops a wheel event that bears the time of the one before.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    event.setTimestamp(ulong(clock.elapsed()) + 1);
    QCoreApplication::sendEvent(tab.quick_widget, &event);
    QTest::qWait(40);
}

// The screens of the three density tiers, as the main window's quotation page gets them.
inline void tier_rows()
{
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<QSize>("window");
    QTest::newRow("spacious, 1920 × 1080") << 1080 << QSize(1920, 1020);
    QTest::newRow("compact, 1366 × 768") << 768 << QSize(1366, 708);
    QTest::newRow("ultra-compact, 1280 × 720") << 720 << QSize(1280, 660);
}

inline QString pdf_text(const QString &pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace proposal_gui
