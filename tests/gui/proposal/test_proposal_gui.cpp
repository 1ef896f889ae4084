// The proposal tab with its QML view, the saved-module import dialog and the
// quotation page, offscreen, with scripted prompts and isolated folders.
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

namespace {

// A quotation page made with the metrics of a screen `screenHeight` high,
// sized as a `window` leaves it beside the sidebar.
std::unique_ptr<QuotationPhase> phase_for_screen(int screenHeight, QSize window)
{
    // The metrics are a global that the page reads while it is being built. They are swapped for
    // that time and put back right after, so that later widgets are not built for this screen.
    const ThemeMetrics saved = METRICS;
    // Calibration starts from default metrics and not from whatever an earlier caller had set.
    METRICS = ThemeMetrics();
    METRICS.calibrate_to_screen(screenHeight);
    const int sidebar = METRICS.SIDEBAR_WIDTH;
    auto phase = std::make_unique<QuotationPhase>();
    METRICS = saved;
    // Uses the sidebar width read while the tier's metrics were in force; after the restore,
    // METRICS may hold another tier's. A 1366 wide window leaves 1366 minus that width.
    phase->resize(window.width() - sidebar, window.height());
    return phase;
}

QQuickItem *view_item(CommercialProposalTab &tab, const QString &name)
{
    // A name that the view does not hold gives null, which the tests rely on to show that a card
    // or line is gone.
    return tab.view_item(name);
}

// What a user's edit does in the view: the text changes, then the field's own signal.
void edit_field(QQuickItem *field, const QString &text, const char *signal)
{
    // A failed QVERIFY leaves just this helper: the test is recorded as failed, but the caller
    // goes on with its next statement.
    QVERIFY(field);
    field->setProperty("text", text);
    // Setting the property from code emits neither textEdited nor editingFinished, so the signal
    // that the field commits on is invoked by name.
    QVERIFY(QMetaObject::invokeMethod(field, signal));
}

// Emits the button's signal without a mouse event, so it works on a view that is not shown or has
// the button scrolled away. It says nothing about whether the button can be reached; click_at()
// does that.
void click(QQuickItem *button)
{
    QVERIFY(button);
    QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
}

QStringList row_texts(const ImportModuleDialog &dialog)
{
    QStringList out;
    for (const auto &[chk, record] : dialog.checkboxes) {
        // The cost is the first label found in the widget that holds the checkbox. value(0) gives
        // null for an empty list, so a row without a label yields an empty cost.
        const auto *cost = chk->parentWidget()->findChildren<QLabel *>().value(0);
        out << chk->text() + QStringLiteral(" | ") + (cost ? cost->text() : QString());
    }
    return out;
}

// The left panel's flickable (inside the "leftScroll" view).
QQuickItem *left_flick(CommercialProposalTab &tab)
{
    QQuickItem *scroll = view_item(tab, QStringLiteral("leftScroll"));
    // The flickable of a scroll view is its contentItem. Without the "leftScroll" item the result
    // is null, and the callers check for that.
    return scroll ? scroll->property("contentItem").value<QQuickItem *>() : nullptr;
}

// An item's rectangle in the panel's content, whose top is 0 at contentY 0.
QRectF in_panel(QQuickItem *flick, QQuickItem *item)
{
    // Positions in the content do not change when the panel scrolls. Subtract contentY to get the
    // place in the visible part: an item at 500 with contentY 480 stands 20 px below the top edge.
    return item->mapRectToItem(flick->property("contentItem").value<QQuickItem *>(),
                               QRectF(0, 0, item->width(), item->height()));
}

// The card that holds a bank field.
QQuickItem *card_of(QQuickItem *field)
{
    // Climbs until the parent is the column that stacks the cards, so the result is the column's
    // direct child. Without such a column it ends at the topmost item, and a null field gives
    // null.
    QQuickItem *card = field;
    while (card && card->parentItem() && !card->parentItem()->inherits("QQuickColumn"))
        card = card->parentItem();
    return card;
}

// A click in the middle of an item, in the view's window, as the mouse gives it.
void click_at(CommercialProposalTab &tab, QQuickItem *item)
{
    QVERIFY(item);
    // Scene coordinates serve as widget coordinates, as the scene starts at the widget's corner.
    // The item has to be scrolled into view before, or the click lands elsewhere.
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(tab.quick_widget, Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

// Keys typed into the view; a letter beyond ASCII comes as its text, as a keyboard layout gives it.
void type_text(QWidget *view, const QString &text)
{
    for (const QChar c : text) {
        // A plain character goes as itself. The "ó" of "Dólares" (code 243) has no such key, so it
        // is sent as an unknown key that carries the letter as its text.
        if (c.unicode() < 128)
            QTest::keyClick(view, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// One notch of the mouse wheel (down when `down`) over the middle of an item.
void wheel_over(CommercialProposalTab &tab, QQuickItem *item, bool down)
{
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Wheel angles come in eighths of a degree and a usual notch is 15 degrees, so one notch is
    // 120, negative for down. No pixel delta is given.
    QWheelEvent event(at, tab.quick_widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, down ? -120 : 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // A flickable drops a wheel event that bears the time of the one before.
    static QElapsedTimer clock;
    // The clock is static and keeps running between calls, so the events of a test and of those
    // after it bear rising times; the 1 added below keeps the first from being 0.
    if (!clock.isValid())
        clock.start();
    event.setTimestamp(ulong(clock.elapsed()) + 1);
    QCoreApplication::sendEvent(tab.quick_widget, &event);
    // Gives the view time to act on the notch before the next one arrives.
    QTest::qWait(40);
}

// The screens of the three density tiers, as the main window's quotation page gets them.
void tier_rows()
{
    // Columns can be added only while Qt Test gathers a test's data, so this is to be called from
    // a _data() function. The tests that use it fetch both columns by these names.
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<QSize>("window");
    QTest::newRow("spacious, 1920 × 1080") << 1080 << QSize(1920, 1020);
    QTest::newRow("compact, 1366 × 768") << 768 << QSize(1366, 708);
    QTest::newRow("ultra-compact, 1280 × 720") << 720 << QSize(1280, 660);
}

// Needs the pdftotext program on the path. "-" sends the text to standard output, and the encoding
// asked for is the one decoded below.
QString pdf_text(const QString &pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             pdf, QStringLiteral("-")});
    // Also false when the program could not be started. The empty text then makes the caller's
    // search for the printed lines fail, not pass.
    if (!tool.waitForFinished(20000))
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

// The tests build either the proposal tab alone or the whole quotation page, act on named items of
// the QML view, and compare the model, the signals and the layout. Where the screen class matters,
// the global METRICS is replaced just while the widget is built. The session country is reset
// before each run, and most tests open with their own TestEnv before touching a store or a file.
class TestProposalGui : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The QML view is loaded from this resource bundle, so it has to be registered before the
        // first tab is built.
        QVERIFY(QResource::registerResource(QStringLiteral(VD_REAL_RCC)));
        proposal::set_clock([] { return qint64(1751500000123456); });
        // Dates in the expected texts, such as the 2026-07-03 in loadData_data(), depend on this
        // fixed day.
        proposal::set_today([] { return QDate(2026, 7, 3); });
    }

    // Runs before each data row as well as before each test function, so a country loaded by one
    // row does not decide the currency of the next.
    void init() { region_testing::reset_session_country(); }

    void themeMetricsPerTier_data()
    {
        QTest::addColumn<int>("height");
        // In the order of theme_metrics_keys(). The first value is also used as the width of the
        // left panel.
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("spacious") << 1080 << QList<int>{450, 45, 40, 15, 15, 10, 9, 11, 24};
        QTest::newRow("compact") << 800 << QList<int>{380, 38, 34, 10, 10, 9, 8, 10, 20};
        QTest::newRow("ultra-compact") << 700 << QList<int>{300, 32, 28, 5, 5, 8, 7, 9, 16};
    }

    void themeMetricsPerTier()
    {
        QFETCH(int, height);
        QFETCH(QList<int>, values);
        TestEnv env;
        const ThemeMetrics saved = METRICS;
        METRICS = ThemeMetrics();
        METRICS.calibrate_to_screen(height);
        CommercialProposalTab tab;
        // Restored before anything is checked: the view must go on using the values it was given
        // when built, whatever the global says later.
        METRICS = saved;
        QCOMPARE(tab.quick_widget->status(), QQuickWidget::Ready);
        QQmlContext *context = tab.quick_widget->rootContext();
        const QVariantMap metrics = context->contextProperty(QStringLiteral("ThemeMetrics")).toMap();
        QList<int> got;
        for (const QString &key : CommercialProposalTab::theme_metrics_keys()) {
            // A missing key gives an invalid variant, which toInt() would turn into a plain 0. The
            // type check tells the two apart.
            QCOMPARE(metrics.value(key).typeId(), QMetaType::Int);
            got << metrics.value(key).toInt();
        }
        QCOMPARE(got, values);
        QCOMPARE(context->contextProperty(QStringLiteral("cTextPrimary")).toString(), QStringLiteral("#111827"));
        QCOMPARE(context->contextProperty(QStringLiteral("cSurfaceHover")).toString(), QStringLiteral("#F3F4F6"));
        QVERIFY(context->contextProperty(QStringLiteral("appContext")).value<QObject *>()->property("assetsPath")
                    .toString()
                    .endsWith(QStringLiteral("/assets")));
        // The view lays out at the panel width of the tier.
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QQuickItem *name = view_item(tab, QStringLiteral("companyName"));
        QVERIFY(name);
        // The right edge of a field in the left panel must not pass the panel's width, 450 px in
        // the spacious tier and 300 in the ultra-compact one.
        QVERIFY(name->mapToScene(QPointF(name->width(), 0)).x() <= values[0]);
    }

    // The totals box and the two commands stay whole inside the view on every
    // screen class: the box narrows first, then the commands move below it.
    // The page gets the window less the sidebar of the tier.
    void commandsFitANarrowView_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("investment");
        QTest::addColumn<bool>("oneRow");      // the commands beside the box
        QTest::addColumn<bool>("fullBox");     // the box at its 320 px, else narrower than its row
        QTest::newRow("1920 × 1080, maximised") << 1080 << QSize(1920, 1020) << 1500.0 << true << true;
        QTest::newRow("1366 × 768, maximised") << 768 << QSize(1366, 708) << 1500.0 << true << true;
        QTest::newRow("1366 × 768, a 1200 × 690 window, nothing priced")
            << 768 << QSize(1200, 690) << 0.0 << true << false;
        // Same window as the row before, but longer amounts: the box can no longer narrow enough,
        // so the commands move below it and the box has its full 320 px again.
        QTest::newRow("1366 × 768, a 1200 × 690 window, millions")
            << 768 << QSize(1200, 690) << 1234567.89 << false << true;
        QTest::newRow("1280 × 720, maximised") << 720 << QSize(1280, 660) << 1500.0 << true << true;
        // Even with the commands below it, the box has less than 320 px for itself here, so both
        // flags are false.
        QTest::newRow("1280 × 720, the smallest window") << 720 << QSize(800, 550) << 1500.0 << false << false;
    }

    void commandsFitANarrowView()
    {
        QFETCH(int, screenHeight);
        QFETCH(QSize, window);
        QFETCH(double, investment);
        QFETCH(bool, oneRow);
        QFETCH(bool, fullBox);
        TestEnv env;
        const std::unique_ptr<QuotationPhase> page = phase_for_screen(screenHeight, window);
        QuotationPhase &phase = *page;
        ProposalModel *m = phase.tab_externa->model;
        // With the tax included, the tax amount and the total are long figures too, so all three
        // amounts put pressure on the box.
        m->setIncludeTax(true);
        m->area_model()->updateArea(m->area_model()->rows()[0]["id"].get<double>(), QStringLiteral("investment"),
                                    investment);
        phase.tabs->setCurrentIndex(1);
        phase.show();
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        QQuickItem *root = phase.tab_externa->quick_widget->rootObject();
        // The root item takes the widget's width only after layout. The short wait after it lets
        // the items inside settle before they are measured.
        QTRY_COMPARE(root->width(), qreal(phase.tab_externa->quick_widget->width()));
        QTest::qWait(50);
        // Scene coordinates give the box, the amounts and the buttons one common frame, so that
        // their rectangles can be compared.
        auto rect_of = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const QRectF view(0, 0, root->width(), root->height());
        QQuickItem *box = view_item(*phase.tab_externa, QStringLiteral("totalsBox"));
        QVERIFY(box);
        const QRectF boxRect = rect_of(box);
        QVERIFY2(view.contains(boxRect), qPrintable(QStringLiteral("%1 %2").arg(boxRect.right()).arg(view.right())));
        for (const char *name : {"baseInvestment", "taxAmount", "total"}) {   // the amounts not cut
            // implicitWidth is what the text needs. An item narrower than that would cut its text
            // even while its rectangle lies neatly inside the box.
            QQuickItem *amount = view_item(*phase.tab_externa, QString::fromLatin1(name));
            QVERIFY2(boxRect.contains(rect_of(amount)) && amount->width() >= amount->implicitWidth() - 0.5, name);
        }
        QList<bool> rows;   // beside the box, per command
        for (const char *name : {"saveConfiguration", "requestPdfGeneration"}) {
            QQuickItem *button = view_item(*phase.tab_externa, QString::fromLatin1(name));
            QVERIFY(button);
            const QRectF r = rect_of(button);
            QVERIFY2(view.contains(r), qPrintable(QStringLiteral("%1: %2..%3 in %4").arg(QString::fromLatin1(name))
                                                     .arg(r.left()).arg(r.right()).arg(view.right())));
            QVERIFY2(button->width() >= button->implicitWidth() - 0.5, name);   // its text not cut
            // Beside the box means starting above its bottom edge: with the box ending at 600, a
            // button at 560 is in its row and one at 610 has moved below.
            rows << (r.top() < boxRect.bottom());
        }
        QCOMPARE(rows, QList<bool>({oneRow, oneRow}));
        QCOMPARE(box->width() == 320.0, fullBox);
    }

    // Building reports nothing; each kind of edit reports as often as the
    // model signals it; filling from the page reports nothing.
    void dataChangedCounts()
    {
        TestEnv env;
        // The two stored accounts stand in for the tab's own empty one, and the second of them
        // gives the bankName_1 field used below.
        QVERIFY(save_local_data(Json{{"banks", Json::array({Json{{"id", 1.0}, {"bankName", "A"}},
                                                           Json{{"id", 2.0}, {"bankName", "B"}}})}}));
        auto *tab = new CommercialProposalTab;
        std::unique_ptr<CommercialProposalTab> owner(tab);
        QSignalSpy changed(tab, &CommercialProposalTab::sig_data_changed);
        QCOMPARE(tab->model->area_model()->rowCount(), 1);
        QCOMPARE(tab->model->bank_model()->rowCount(), 2);   // stored accounts, none added
        QCOMPARE(changed.count(), 0);

        // Assigns through the name the QML uses, in the view's own context, as a handler in the
        // view would.
        QQmlExpression set(tab->quick_widget->rootContext(), nullptr, QStringLiteral("proposalModel.clientName = 'Ana'"));
        set.evaluate();
        QCOMPARE(changed.count(), 1);
        changed.clear();
        // A comma is taken as the decimal sign, and the field then shows the amount in the
        // program's form: "1500,50" is stored as 1500.5 and printed as "1500.50".
        edit_field(view_item(*tab, QStringLiteral("investment_0")), QStringLiteral("1500,50"), "editingFinished");
        QCOMPARE(tab->model->baseInvestment(), 1500.5);
        QCOMPARE(changed.count(), 2);   // the row, then the totals
        QCOMPARE(view_item(*tab, QStringLiteral("investment_0"))->property("text").toString(), QStringLiteral("1500.50"));
        changed.clear();
        // No amount: the field stays as typed and marked, the amount and the record unchanged.
        edit_field(view_item(*tab, QStringLiteral("investment_0")), QStringLiteral("abc"), "editingFinished");
        QCOMPARE(view_item(*tab, QStringLiteral("investment_0"))->property("text").toString(), QStringLiteral("abc"));
        QVERIFY(view_item(*tab, QStringLiteral("investment_0"))->property("marked").toBool());
        QCOMPARE(tab->model->baseInvestment(), 1500.5);
        QCOMPARE(changed.count(), 0);
        // Takes the field out of its rejected state with a readable amount; the reports this
        // causes are discarded.
        edit_field(view_item(*tab, QStringLiteral("investment_0")), QStringLiteral("1500.5"), "editingFinished");
        changed.clear();
        changed.clear();
        click(view_item(*tab, QStringLiteral("addSpec_0")));
        // A specification line alters its area's row and leaves the totals alone, so there is one
        // report and not the two of an amount.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(tab->model->area_model()->rows()[0]["specs"].size(), size_t(1));
        changed.clear();
        edit_field(view_item(*tab, QStringLiteral("bankName_1")), QStringLiteral("Banco Sur"), "textEdited");
        QCOMPARE(tab->model->bank_model()->rows()[1]["bankName"].get<std::string>(), std::string("Banco Sur"));
        QCOMPARE(changed.count(), 1);
        changed.clear();
        // Stands for a new figure from the cost tab. It goes into the first area's investment and
        // reports the row and the totals, as typing would.
        tab->update_internal_cost(2500);
        QCOMPARE(changed.count(), 2);
        changed.clear();
        // The same kind of values change here as above, name and tax rate, but the page supplies
        // them, so no report may follow. ES sets the rate to 21.
        tab->load_data(Json{{"cliente", "Luis"}, {"country", "ES"}});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tab->model->clientName(), QStringLiteral("Luis"));
        QCOMPARE(tab->model->taxRate(), 21.0);
        // Leaving a field without editing it changes nothing.
        for (const char *name : {"investment_0", "taxRate", "description"})
            QVERIFY(QMetaObject::invokeMethod(view_item(*tab, QString::fromLatin1(name)), "editingFinished"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(tab->model->area_model()->rows()[0]["investment"].get<double>(), 2500.0);
        edit_field(view_item(*tab, QStringLiteral("taxRate")), QStringLiteral("16,5"), "editingFinished");
        QCOMPARE(tab->model->taxRate(), 16.5);
        QCOMPARE(changed.count(), 2);   // the totals, then the rate
        changed.clear();
        // Called on the model itself, so the silence that load_data() keeps does not apply and the
        // model's signals all count.
        tab->model->import_data(tab->model->export_data());
        QCOMPARE(changed.count(), 10);   // nine scalars and the totals; the resets say nothing
        QCOMPARE(tab->_is_loading, false);
    }

    // A user clicks into a field and types: every key reaches the model, the
    // field keeps its focus while the row it edits is refreshed.
    void typingInTheView_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("path");   // where the text lands: property, or list/row/key[/line]
        QTest::newRow("client name") << "clientName" << "clientName";
        QTest::newRow("area name") << "name_0" << "areas/0/name";
        QTest::newRow("line category") << "category_0_0" << "areas/0/specs/0/category";
        QTest::newRow("line details") << "details_0_0" << "areas/0/specs/0/details";
        QTest::newRow("bank name") << "bankName_0" << "banks/0/bankName";
    }

    void typingInTheView()
    {
        QFETCH(QString, field);
        QFETCH(QString, path);
        TestEnv env;
        CommercialProposalTab tab;
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        // Area 0 has no line of its own at first, so one is added for the rows that type into
        // category_0_0 or details_0_0.
        click(view_item(tab, QStringLiteral("addSpec_0")));
        QTRY_VERIFY(view_item(tab, field));
        QQuickItem *item = view_item(tab, field);
        // Emptied first, since a field such as the client name starts with a sample text that
        // would mix with the typed one.
        item->setProperty("text", QString());
        item->forceActiveFocus();
        QTRY_VERIFY(item->hasActiveFocus());
        QTest::keyClicks(tab.quick_widget, QStringLiteral("Tablero 18"));
        QCoreApplication::processEvents();
        const QStringList parts = path.split(u'/');
        QString got;
        if (parts.size() == 1) {
            got = tab.model->property(qPrintable(path)).toString();
        } else {
            const Json &rows = parts[0] == QLatin1String("areas") ? tab.model->area_model()->rows()
                                                                  : tab.model->bank_model()->rows();
            // Follows the path one part at a time, a digit meaning an index and anything else a
            // key: "banks/0/bankName" takes row 0 and then its "bankName", and "areas/0/name"
            // works alike.
            const Json *at = &rows[parts[1].toUInt()];
            for (qsizetype i = 2; i < parts.size(); ++i)
                at = parts[i][0].isDigit() ? &(*at)[parts[i].toUInt()] : &(*at)[parts[i].toStdString()];
            got = QString::fromStdString(at->get<std::string>());
        }
        QCOMPARE(got, QStringLiteral("Tablero 18"));
        // Looks the field up anew. A row refreshed by rebuilding its item would lose the focus
        // after the first key, and with it the rest of the text.
        QVERIFY(view_item(tab, field)->hasActiveFocus());
    }

    // The view loads as the program loads it (its engine's own import paths)
    // and lays out at every tier with no QML error or warning: a module the
    // view needs and the build lacks fails here, not in a user's hands.
    void viewLoadsWithoutQmlMessages_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("spacious") << 1080;
        QTest::newRow("compact") << 800;
        QTest::newRow("ultra-compact") << 700;
    }

    void viewLoadsWithoutQmlMessages()
    {
        QFETCH(int, height);
        TestEnv env;
        // Static because the handler is a lambda without captures, the only kind that converts to
        // a function pointer, and so it can reach no local. It outlives a data row and is cleared
        // at the start of each.
        static QStringList messages;
        messages.clear();
        // The handler is global to the process. While it is installed it swallows messages,
        // printing none, and the former one is put back after the block.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                // The engine's own messages, and any that name a QML file (the
                // offscreen platform's notes are not the view's).
                const QByteArray category(context.category ? context.category : "");
                const bool from_qml = category == "qml" || category == "js" || category.startsWith("qt.qml")
                                      || category.startsWith("qt.quick") || text.contains(QLatin1String(".qml"));
                // Debug and info lines, such as console.log output, do not count; warnings and
                // worse do.
                if (type != QtDebugMsg && type != QtInfoMsg && from_qml)
                    messages << text;
            });
        {
            const ThemeMetrics saved = METRICS;
            METRICS = ThemeMetrics();
            METRICS.calibrate_to_screen(height);
            // Built and destroyed within the inner block, so that messages from taking the view
            // down are caught too before the former handler returns.
            CommercialProposalTab tab;
            METRICS = saved;
            tab.resize(1366, 708);
            tab.show();
            QVERIFY(QTest::qWaitForWindowExposed(&tab));
            click(view_item(tab, QStringLiteral("addSpec_0")));
            QCoreApplication::processEvents();
            QCOMPARE(tab.quick_widget->status(), QQuickWidget::Ready);
            QVERIFY(tab.quick_widget->errors().isEmpty());
        }
        qInstallMessageHandler(previous);
        // Comparing with an empty list, and not just its size, makes a failure print a collected
        // message.
        QCOMPARE(messages, QStringList());
    }

    // The description and conditions boxes keep their height and scroll with
    // the cursor, at every tier: the last line typed is in view.
    void longTextsScrollWithTheCursor_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("lines");
        // 800 and 768 belong to the same tier but are calibrated separately, so both are tried.
        // With two boxes per height this makes eight rows.
        for (int h : {1080, 800, 768, 700}) {
            const QByteArray tier = QByteArray::number(h);
            QTest::newRow(QByteArray(tier + " description, 7 lines").constData()) << h << "description" << 7;
            QTest::newRow(QByteArray(tier + " conditions, 10 lines").constData()) << h << "notes" << 10;
        }
    }

    void longTextsScrollWithTheCursor()
    {
        QFETCH(int, height);
        QFETCH(QString, field);
        QFETCH(int, lines);
        TestEnv env;
        const ThemeMetrics saved = METRICS;
        METRICS = ThemeMetrics();
        METRICS.calibrate_to_screen(height);
        CommercialProposalTab tab;
        METRICS = saved;
        tab.resize(1366, 708);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QQuickItem *area = view_item(tab, field);
        QVERIFY(area);
        // The scrolling box is the nearest flickable that holds the text, and its height is taken
        // before typing to show later that it did not grow.
        QQuickItem *flick = area;
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        QVERIFY(flick);
        const double box_height = flick->height();
        area->setProperty("text", QString());
        area->forceActiveFocus();
        QTRY_VERIFY(area->hasActiveFocus());
        for (int i = 1; i <= lines; ++i) {
            // Return goes between lines and not before the first, so 7 lines take 6 presses and
            // the cursor ends on the last line.
            if (i > 1)
                QTest::keyClick(tab.quick_widget, Qt::Key_Return);
            QTest::keyClicks(tab.quick_widget, QStringLiteral("Linea %1").arg(i));
        }
        QCoreApplication::processEvents();
        QCOMPARE(flick->height(), box_height);   // the box does not grow
        const QRectF cursor = area->property("cursorRectangle").toRectF();
        // The cursor's rectangle is in the text's coordinates; less contentY it is in the box's. A
        // cursor at 130 in a text scrolled by 60 stands at 70, and with a height of 16 it ends at
        // 86.
        const double top = cursor.top() - flick->property("contentY").toDouble();
        QVERIFY2(top >= -0.5 && top + cursor.height() <= flick->height() + 0.5,
                 qPrintable(QStringLiteral("cursor at %1..%2 in a box of %3")
                                .arg(top).arg(top + cursor.height()).arg(flick->height())));
        // Without this, a box large enough for the whole text would pass the cursor check without
        // ever having scrolled.
        QVERIFY(flick->property("contentY").toDouble() > 0);   // it scrolled
    }

    // A new account's card lies in the panel's reach below "+ Agregar Cuenta",
    // scrolls into view with its first field focused, takes what is typed into
    // it, and "Quitar" takes a card away; the account reaches the project's
    // proposal record and the PDF. At every tier.
    void bankAccountTypedIntoANewCard_data() { tier_rows(); }

    void bankAccountTypedIntoANewCard()
    {
        QFETCH(int, screenHeight);
        QFETCH(QSize, window);
        TestEnv env;
        const std::unique_ptr<QuotationPhase> page = phase_for_screen(screenHeight, window);
        QuotationPhase &phase = *page;
        phase.show();   // on the estimate's tab, as the page opens; then the proposal's
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        phase.tabs->setCurrentIndex(1);
        CommercialProposalTab &tab = *phase.tab_externa;
        // Clicks and positions below are taken from the laid-out view, so its width has to match
        // the widget first.
        QTRY_COMPARE(tab.quick_widget->rootObject()->width(), qreal(tab.quick_widget->width()));
        QQuickItem *flick = left_flick(tab);
        QVERIFY(flick);
        QCOMPARE(tab.model->bank_model()->rowCount(), 1);   // the tab's own empty account

        click_at(tab, view_item(tab, QStringLiteral("clientName")));   // the user was typing elsewhere
        QQuickItem *add = view_item(tab, QStringLiteral("addBank"));
        // Scrolls until the button is 20 px under the panel's top edge, within reach of a real
        // click. A button nearer than 20 px to the start of the content leaves the panel at 0.
        flick->setProperty("contentY", std::max(0.0, in_panel(flick, add).top() - 20));
        QCoreApplication::processEvents();
        click_at(tab, add);
        QCOMPARE(tab.model->bank_model()->rowCount(), 2);
        QQuickItem *first = view_item(tab, QStringLiteral("bankName_1"));
        QVERIFY(first);
        // No field was clicked since the button, so the focus can only have been moved here by
        // adding the card.
        QTRY_VERIFY(first->hasActiveFocus());

        // Both cards within the scroll range, one under the other, below the
        // button, each of its full height; the new one in view.
        const double fieldHeight = tab.quick_widget->rootObject()->property("inputH").toDouble();
        QVERIFY(fieldHeight > 20);
        // Describes the first thing out of place, or returns an empty text. It is run again until
        // the scroll and the layout have come to rest, and a timeout reports the last description.
        auto laid_out = [&]() -> QString {
            const double content = flick->property("contentHeight").toDouble();
            const double y = flick->property("contentY").toDouble();
            double above = in_panel(flick, add).bottom();
            for (int row = 0; row < 2; ++row) {
                QQuickItem *card = card_of(view_item(tab, QStringLiteral("bankName_%1").arg(row)));
                const QRectF r = in_panel(flick, card);
                // "above" starts at the button's bottom and then becomes the bottom of the card
                // before, so an overlap fails as surely as a wrong order. The content height is
                // the limit of what scrolling can reach.
                if (r.height() < 5 * fieldHeight || r.top() < above - 0.5 || r.bottom() > content + 0.5)
                    return QStringLiteral("card %1 at %2..%3, below %4, content %5")
                        .arg(row).arg(r.top()).arg(r.bottom()).arg(above).arg(content);
                above = r.bottom();
                // The first card may lie partly outside the view; the new one must be wholly
                // inside it.
                if (row == 1 && (r.top() < y - 0.5 || r.bottom() > y + flick->height() + 0.5))
                    return QStringLiteral("new card at %1..%2, view %3..%4").arg(r.top()).arg(r.bottom()).arg(y)
                        .arg(y + flick->height());
            }
            return QString();
        };
        QTRY_COMPARE(laid_out(), QString());

        // Typed as a user does: each field clicked, its text replaced.
        const QList<QPair<QString, QString>> typed = {{QStringLiteral("bankName_1"), QStringLiteral("Banco Andino")},
                                                      {QStringLiteral("accountType_1"), QStringLiteral("Corriente Dólares")},
                                                      {QStringLiteral("accountNumber_1"), QStringLiteral("191-2233445-0-17")},
                                                      {QStringLiteral("cci_1"), QStringLiteral("00219100223344501752")}};
        for (const auto &[name, text] : typed) {
            QQuickItem *field = view_item(tab, name);
            click_at(tab, field);
            QTRY_VERIFY2(field->hasActiveFocus(), qPrintable(name));
            // Selects the present text, which the first typed character then replaces.
            QTest::keyClick(tab.quick_widget, Qt::Key_A, Qt::ControlModifier);
            type_text(tab.quick_widget, text);
        }
        // "Quitar" on the first, empty card: the typed account is left.
        click(view_item(tab, QStringLiteral("removeBank_0")));
        QCOMPARE(tab.model->bank_model()->rowCount(), 1);
        // The remaining account is renumbered: what was bankName_1 is now bankName_0. The retry
        // allows for the view updating after the model.
        QTRY_COMPARE(view_item(tab, QStringLiteral("bankName_0"))->property("text").toString(),
                     QStringLiteral("Banco Andino"));
        QVERIFY(!view_item(tab, QStringLiteral("bankName_1")));

        ProjectFile file;
        file.quotation_data = tab.model->export_data();   // what a save stores as "quotation.json"
        const QString project = env.file(QStringLiteral("obra.dpro"));
        QVERIFY(file.write(project).ok());
        // Writing and reading the file again checks the stored form, where the CCI must still be a
        // text with its two leading zeros.
        Result<ProjectFile> read = ProjectFile::read(project);
        QVERIFY(read.ok());
        const Json &banks = read->quotation_data["banks"];
        QCOMPARE(banks.size(), size_t(1));
        for (const auto &[key, text] : {std::pair{"bankName", typed[0].second}, std::pair{"accountType", typed[1].second},
                                        std::pair{"accountNumber", typed[2].second}, std::pair{"cci", typed[3].second}})
            QCOMPARE(QString::fromStdString(banks[0][key].get<std::string>()), text);

        const QString pdf = env.file(QStringLiteral("propuesta.pdf"));
        QVERIFY(proposal::generate_pdf_quote(tab.model->propuesta(), pdf).written);
        const QString printed = pdf_text(pdf);
        // The lines as printed: the bank's name in capitals, the other values behind their labels.
        // On a failure the whole extracted text is shown.
        for (const QString &line : {QStringLiteral("BANCO ANDINO"), QStringLiteral("Tipo: Corriente Dólares"),
                                    QStringLiteral("Cta: 191-2233445-0-17"), QStringLiteral("CCI: 00219100223344501752")})
            QVERIFY2(printed.contains(line), qPrintable(line + QStringLiteral(" in:\n") + printed));
    }

    // The wheel over the description or conditions box scrolls the left
    // panel when the box has no focus, or has nothing more to scroll that
    // way; a focused box with more text scrolls itself first. At every tier.
    void wheelOverTextBoxes_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("lines");     // of text in the box
        QTest::addColumn<bool>("boxScrolls");
        const QList<std::tuple<const char *, int, QSize>> tiers = {
            {"spacious", 1080, QSize(1920, 1020)}, {"compact", 768, QSize(1366, 708)}, {"ultra-compact", 720, QSize(1280, 660)}};
        for (const auto &[tier, height, window] : tiers) {
            for (const char *box : {"description", "notes"}) {
                // For each box in each tier there are four cases, 24 rows in all. Of the four,
                // just the focused box with 12 lines keeps the wheel for itself.
                QTest::addRow("%s, %s, no focus, short", tier, box) << height << window << box << false << 1 << false;
                QTest::addRow("%s, %s, no focus, long", tier, box) << height << window << box << false << 12 << false;
                QTest::addRow("%s, %s, focused, short", tier, box) << height << window << box << true << 1 << false;
                QTest::addRow("%s, %s, focused, long", tier, box) << height << window << box << true << 12 << true;
            }
        }
    }

    void wheelOverTextBoxes()
    {
        QFETCH(int, screenHeight);
        QFETCH(QSize, window);
        QFETCH(QString, box);
        QFETCH(bool, focused);
        QFETCH(int, lines);
        QFETCH(bool, boxScrolls);
        TestEnv env;
        const std::unique_ptr<QuotationPhase> page = phase_for_screen(screenHeight, window);
        QuotationPhase &phase = *page;
        phase.tabs->setCurrentIndex(1);
        phase.show();
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        CommercialProposalTab &tab = *phase.tab_externa;
        QTRY_COMPARE(tab.quick_widget->rootObject()->width(), qreal(tab.quick_widget->width()));
        QQuickItem *panel = left_flick(tab);
        QQuickItem *area = view_item(tab, box);
        QVERIFY(panel && area);
        QQuickItem *boxFlick = area->parentItem();
        while (boxFlick && !boxFlick->inherits("QQuickFlickable"))
            boxFlick = boxFlick->parentItem();
        QVERIFY(boxFlick);
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("Línea %1").arg(i);
        area->setProperty("text", text.join(u'\n'));
        QCoreApplication::processEvents();
        // The box in the panel's view, with room for the panel to scroll both ways.
        const double panelRoom = panel->property("contentHeight").toDouble() - panel->height();
        const double boxTop = in_panel(panel, boxFlick).top();
        // Aims to show the box 30 px below the panel's top, but keeps 40 px of scroll left at both
        // ends, so that the panel can move over 10 px either way. With 500 of room, a box at 300
        // gives 270 and one at 20 gives 40.
        const double panelBefore = std::clamp(boxTop - 30, 40.0, panelRoom - 40);
        QVERIFY2(panelRoom >= 80, qPrintable(QString::number(panelRoom)));
        panel->setProperty("contentY", panelBefore);
        QCoreApplication::processEvents();
        // The wheel event is aimed at the middle of the box, so the box has to be in view
        // completely.
        QVERIFY(boxTop >= panelBefore && boxTop + boxFlick->height() <= panelBefore + panel->height());
        if (focused) {
            // A real click gives the focus, and it may scroll both the box and the panel. The two
            // offsets are therefore set again afterwards.
            click_at(tab, boxFlick);
            QTRY_VERIFY(area->hasActiveFocus());
            boxFlick->setProperty("contentY", 0);   // the cursor's line brought into view: back to the top
            panel->setProperty("contentY", panelBefore);
        }
        QCoreApplication::processEvents();
        const double boxRoom = boxFlick->property("contentHeight").toDouble() - boxFlick->height();
        // Confirms the premise of the row: one line fits the box and leaves nothing to scroll,
        // twelve lines overflow it.
        QCOMPARE(boxRoom > 1, lines > 3);

        for (int notch = 0; notch < 2; ++notch)
            wheel_over(tab, boxFlick, true);
        if (boxScrolls) {
            QTRY_VERIFY(boxFlick->property("contentY").toDouble() > 1);
            // Shows that something does not happen, so it waits: a panel that moved late would
            // otherwise go unnoticed.
            QTest::qWait(300);
            QCOMPARE(panel->property("contentY").toDouble(), panelBefore);
        } else {
            // Reached by a box without focus, however long its text, and by a focused one whose
            // text fits: in both cases the wheel has to pass on to the panel.
            QTRY_VERIFY2(panel->property("contentY").toDouble() > panelBefore + 10,
                         qPrintable(QString::number(panel->property("contentY").toDouble() - panelBefore)));
            // A long text in a box without focus could have scrolled along with the panel; it must
            // not.
            if (!focused)
                QCOMPARE(boxFlick->property("contentY").toDouble(), 0.0);
        }
        // And up again: from the same place, the wheel up moves the panel up.
        if (!boxScrolls) {
            // Lets the movement from the first two notches run out. Otherwise its remainder would
            // shift the panel after contentY has been set back.
            QTest::qWait(400);
            panel->setProperty("contentY", panelBefore);
            QCoreApplication::processEvents();
            for (int notch = 0; notch < 2; ++notch)
                wheel_over(tab, boxFlick, false);
            QTRY_VERIFY(panel->property("contentY").toDouble() < panelBefore - 10);
        }
    }

    // "Elegir logo..." asks the window's own file picker; the image chosen
    // becomes the company logo, shown in the view and kept as data.
    void logoChosenThroughThePrompts()
    {
        TestEnv env;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString file = env.file(QStringLiteral("logo taller.png"));
        QVERIFY(image.save(file));
        ScriptedPrompts prompts;
        // The scripted answers are used up in order, one for each picker that opens.
        prompts.pick_answers.enqueue({});   // cancelled first
        prompts.pick_answers.enqueue({file});
        CommercialProposalTab tab;
        tab.set_prompts(&prompts);
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        click(view_item(tab, QStringLiteral("logoBase64")));
        QCOMPARE(prompts.pickers.size(), 1);
        QCOMPARE(prompts.pickers[0].kind, PickerSpec::OpenFile);
        QCOMPARE(prompts.pickers[0].title, QStringLiteral("Seleccionar logo"));
        QCOMPARE(prompts.pickers[0].filter, QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
        // The cancelled picker must leave the logo as it was, which is empty.
        QCOMPARE(tab.model->logoBase64(), QString());
        click(view_item(tab, QStringLiteral("logoBase64")));
        QCOMPARE(prompts.pickers.size(), 2);
        // The logo is kept as a data URL with the PNG inside it, so the proposal does not depend
        // on the picked file staying where it is.
        QVERIFY2(tab.model->logoBase64().startsWith(QStringLiteral("data:image/png;base64,")),
                 qPrintable(tab.model->logoBase64().left(40)));
        QQuickItem *shown = nullptr;
        // Searches the visual tree for the first image that shows PNG data. The item's class is
        // recognised by its name, and the recursion needs std::function, as a lambda cannot name
        // itself.
        std::function<void(QQuickItem *)> find_image = [&](QQuickItem *item) {
            if (!shown && QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("QQuickImage"))
                && item->property("source").toUrl().toString().startsWith(QLatin1String("data:image/png")))
                shown = item;
            for (QQuickItem *child : item->childItems())
                find_image(child);
        };
        find_image(tab.quick_widget->rootObject());
        QVERIFY(shown);
        // An image with the right source may still be loading or have failed; the status settles
        // which, once decoding has ended.
        QTRY_COMPARE(shown->property("status").toInt(), 1);   // Image.Ready
    }

    // An amount typed as the program prints it is taken; what reads as no
    // amount stays in view, marked, and the amount stays as it was.
    void typedInvestment_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");   // 100 before
        QTest::addColumn<bool>("marked");
        // When both separators occur, the last is the decimal sign. A comma alone groups thousands
        // if three digits follow it, so "1,500" is 1500 while "2,5" is 2.5.
        QTest::newRow("as printed") << "3,200.00" << 3200.0 << false;
        QTest::newRow("thousands") << "1,500" << 1500.0 << false;
        QTest::newRow("decimal comma") << "2,5" << 2.5 << false;
        QTest::newRow("points group") << "1.234,56" << 1234.56 << false;
        QTest::newRow("no number") << "mil" << 100.0 << true;
        // A proper number, but over the accepted maximum. It is refused in the same way as a word,
        // and the earlier 100 stays.
        QTest::newRow("above the largest") << "1,000,000,000" << 100.0 << true;
    }

    void typedInvestment()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(bool, marked);
        TestEnv env;
        CommercialProposalTab tab;
        // updateArea() finds the area by id, so the id of the first row is read from the model.
        tab.model->area_model()->updateArea(tab.model->area_model()->rows()[0]["id"].get<double>(),
                                            QStringLiteral("investment"), 100.0);
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QQuickItem *field = view_item(tab, QStringLiteral("investment_0"));
        QVERIFY(field);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        // The field shows the 100 at this point. Selecting it makes the typed keys replace it, not
        // extend it.
        QVERIFY(QMetaObject::invokeMethod(field, "selectAll"));
        QTest::keyClicks(tab.quick_widget, typed);
        // Return ends the edit, and that is when the amount is parsed and either stored or marked.
        QTest::keyClick(tab.quick_widget, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(tab.model->area_model()->rows()[0]["investment"].get<double>(), stored);
        QCOMPARE(field->property("marked").toBool(), marked);
        // What was stored is printed back with two decimals and no grouping, so "3,200.00" turns
        // into "3200.00"; a refused text is left for the user to correct.
        QCOMPARE(field->property("text").toString(), marked ? typed : QString::number(stored, 'f', 2));
        if (marked) {
            // A later amount from the estimate clears the mark.
            tab.update_internal_cost(250.0);
            QTRY_COMPARE(field->property("text").toString(), QStringLiteral("250.00"));
            QVERIFY(!field->property("marked").toBool());
        }
    }

    // The line fields show the lines the model holds, also after one is removed.
    void specLinesFollowTheModel()
    {
        TestEnv env;
        CommercialProposalTab tab;
        click(view_item(tab, QStringLiteral("addSpec_0")));
        click(view_item(tab, QStringLiteral("addSpec_0")));
        // The second line is filled before the first, so a view that mixed up the two indices
        // would put the texts in the wrong lines.
        edit_field(view_item(tab, QStringLiteral("category_0_1")), QStringLiteral("Herrajes"), "textEdited");
        edit_field(view_item(tab, QStringLiteral("category_0_0")), QStringLiteral("Tablero"), "textEdited");
        // A reference into the live rows, used before the line is removed; the later size check
        // asks the model again.
        const Json &specs = tab.model->area_model()->rows()[0]["specs"];
        QCOMPARE(QString::fromStdString(specs[1]["category"].get<std::string>()), QStringLiteral("Herrajes"));
        click(view_item(tab, QStringLiteral("removeSpec_0_0")));
        QCOMPARE(tab.model->area_model()->rows()[0]["specs"].size(), size_t(1));
        QCOMPARE(view_item(tab, QStringLiteral("category_0_0"))->property("text").toString(), QStringLiteral("Herrajes"));
        QVERIFY(!view_item(tab, QStringLiteral("category_0_1")));
    }

    // An investment restored from a project file shows as the totals count it.
    void restoredInvestmentShown_data()
    {
        QTest::addColumn<QString>("investment");   // JSON text of the stored value ("" = no key)
        QTest::addColumn<QString>("shown");
        QTest::newRow("a number") << "1500.5" << "1500.50";
        QTest::newRow("a whole number") << "7" << "7.00";
        QTest::newRow("a text with a number") << "\"1500\"" << "1500.00";
        QTest::newRow("an unreadable text") << "\"abc\"" << "0.00";
        QTest::newRow("a nan text") << "\"nan\"" << "0.00";
        QTest::newRow("null") << "null" << "0.00";
        QTest::newRow("no key") << "" << "0.00";
    }

    void restoredInvestmentShown()
    {
        QFETCH(QString, investment);
        QFETCH(QString, shown);
        TestEnv env;
        CommercialProposalTab tab;
        Json area{{"id", 1.0}, {"name", "A"}};
        // With no text in the table the key is not set at all, which is a different input from a
        // null value.
        if (!investment.isEmpty())
            area["investment"] = Json::parse(investment.toStdString());
        tab.model->import_data(Json{{"areas", Json::array({area})}});
        QQuickItem *field = view_item(tab, QStringLiteral("investment_0"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), shown);
        // As the only area, its amount is the whole base investment. Comparing both with the same
        // text shows that the view and the totals read a damaged value alike, as 0.00.
        QCOMPARE(QStringLiteral("%1").arg(tab.model->baseInvestment(), 0, 'f', 2), shown);
    }

    void loadData_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("expected");   // clientName|clientEmail|companyContact|date|currency|label|rate
        const QString sample = "Familia Orvanes|familia.orvanes@correo.pe|contacto@talleresvelfor.pe|2026-07-03";
        QTest::newRow("empty map") << "{}" << sample + "|S/|IGV|18.0";
        // The empty name is taken over because its key is present. In the first row the key is
        // missing and the sample name stays.
        QTest::newRow("empty client, a date") << R"({"cliente": "", "fecha": "2026-08-01"})"
                                              << "|familia.orvanes@correo.pe|contacto@talleresvelfor.pe|2026-08-01|S/|IGV|18.0";
        QTest::newRow("celular alone") << R"({"celular": "999 111 222"})"
                                       << "Familia Orvanes|familia.orvanes@correo.pe|999 111 222|2026-07-03|S/|IGV|18.0";
        QTest::newRow("country ES") << R"({"country": "ES"})" << sample + "|€|IVA|21.0";
        // "pais" is consulted because "country" is empty; AR then gives the $ sign and IVA at 21.
        QTest::newRow("empty country, pais AR") << R"({"country": "", "pais": "AR"})" << sample + "|$|IVA|21.0";
        // A code that is not known ends in the same values as no country at all.
        QTest::newRow("unknown code") << R"({"country": "ZZ"})" << sample + "|S/|IGV|18.0";
        QTest::newRow("keys it does not read") << R"({"name": "X", "phone": "1"})" << sample + "|S/|IGV|18.0";
    }

    void loadData()
    {
        QFETCH(QString, client);
        QFETCH(QString, expected);
        TestEnv env;
        CommercialProposalTab tab;
        // Fixes the symbol before loading, so the rows that expect "S/" do not rest on the tab's
        // starting value.
        tab.model->setCurrencySymbol(QStringLiteral("S/"));
        QSignalSpy changed(&tab, &CommercialProposalTab::sig_data_changed);
        tab.load_data(Json::parse(client.toStdString()));
        ProposalModel &m = *tab.model;
        // One joined text compares the seven values at once and shows them together on a failure.
        QCOMPARE(QStringList({m.clientName(), m.clientEmail(), m.companyContact(), m.date(), m.currencySymbol(),
                              m.taxLabel(), appContextRate(m.taxRate())})
                     .join(u'|'),
                 expected);
        QCOMPARE(changed.count(), 0);
    }

    // Has a parameter and a return value, so Qt Test does not take it for a test although it is
    // declared among the slots. It prints 18 as "18.0", the way the view does.
    static QString appContextRate(double rate) { return AppContextQML().rateText(rate); }

    void missingViewIsLogged()
    {
        TestEnv env;
        // The view's source disappears just while this tab is built, which makes the load fail.
        // The log capture is started before the tab so that it sees the message.
        QVERIFY(QResource::unregisterResource(QStringLiteral(VD_REAL_RCC)));
        vdlog::Capture log;
        CommercialProposalTab tab;
        // Registered again before the first check on the tab: a check that fails returns at once,
        // and the tests after it would have no view to load.
        QVERIFY(QResource::registerResource(QStringLiteral(VD_REAL_RCC)));
        QCOMPARE(tab.quick_widget->status(), QQuickWidget::Error);
        QVERIFY(!log.lines().filter(QStringLiteral("ERROR - [QML] Error de carga: qrc:/src/qml/MainView.qml")).isEmpty());
        QCOMPARE(tab.model->area_model()->rowCount(), 1);   // the model still serves the project
    }

    void pdfRequestLeavesThePage()
    {
        TestEnv env;
        QuotationPhase phase;
        QList<Json> sent;
        connect(&phase, &QuotationPhase::sig_generate_pdf, this, [&sent](const Json &p) { sent << p; });
        // The page is never shown here. The button's signal alone has to travel from the view
        // through the tab to the page's own signal.
        click(view_item(*phase.tab_externa, QStringLiteral("requestPdfGeneration")));
        QCOMPARE(sent.size(), 1);
        // The page must pass on exactly what the model builds as its proposal, with nothing added
        // or dropped.
        QVERIFY(sent[0] == phase.tab_externa->model->propuesta());
    }

    // A project opened (or saved, then opened) while the proposal tab has
    // never been shown replaces the area cards under the hidden view; showing
    // the tab then lays out the new cards.
    // A project opened while the proposal tab has never been shown replaces
    // the area and account cards under the hidden view; the old cards are
    // deleted before the tab shows, and showing it lays out the new ones.
    void importWhileHiddenThenShown_data()
    {
        // The table covers a page that was never on screen, a visible page with the proposal tab
        // behind the other one, and a second opening on top of the first.
        QTest::addColumn<bool>("pageShown");   // the quotation page on screen, the cost tab current
        QTest::addColumn<int>("opens");
        QTest::newRow("page never shown") << false << 1;
        QTest::newRow("cost tab current") << true << 1;
        QTest::newRow("saved and opened again") << true << 2;
    }

    void importWhileHiddenThenShown()
    {
        QFETCH(bool, pageShown);
        QFETCH(int, opens);
        TestEnv env;
        QuotationPhase phase;
        phase.resize(1200, 690);
        if (pageShown) {
            phase.show();
            QVERIFY(QTest::qWaitForWindowExposed(&phase));
        }
        CommercialProposalTab &tab = *phase.tab_externa;
        Json areas = Json::array();
        for (int i = 0; i < 3; ++i) {
            Json specs = Json::array();
            // Area i gets i + 1 lines, so the cards differ in height. The ids stay distinct: area
            // 2 has 20, 21 and 22.
            for (int k = 0; k <= i; ++k)
                specs.push_back(Json{{"id", 10.0 * i + k}, {"category", "Tablero"}, {"details", "Melamina"}});
            areas.push_back(Json{{"id", double(i + 1)}, {"name", "Área " + std::to_string(i)}, {"description", ""},
                                 {"investment", 100.0 * (i + 1)}, {"specs", specs}});
        }
        const Json banks = Json::array({Json{{"id", 7.0}, {"bankName", "Banco Andino"}, {"accountType", "Ahorros"}},
                                        Json{{"id", 8.0}, {"bankName", "Caja Sur"}, {"accountType", "Corriente"}}});
        Json record{{"clientName", "Ana"}, {"areas", areas}, {"banks", banks}};
        for (int i = 0; i < opens; ++i) {
            // The case is about a hidden view, so each round first makes sure that the tab has not
            // become visible.
            QVERIFY(!tab.isVisible());
            tab.model->import_data(record);
            // A second round imports what the first one exported, as when a project is saved and
            // opened again.
            record = tab.model->export_data();
            QTest::qWait(20);   // the replaced cards are deleted meanwhile
        }

        phase.show();
        phase.tabs->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        // From here on the cards are measured, which has a meaning only once the view is visible
        // and laid out.
        QTRY_VERIFY(tab.quick_widget->isVisible());
        QTest::qWait(20);
        double below = -1;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *name = view_item(tab, QStringLiteral("name_%1").arg(i));
            QVERIFY(name);
            QCOMPARE(name->property("text").toString(), QStringLiteral("Área %1").arg(i));
            // Line i is the last line of area i, so finding it shows that the card has all of its
            // lines.
            QVERIFY(view_item(tab, QStringLiteral("category_%1_%2").arg(i).arg(i)));
            // Each card laid out below the one before, as wide as the others.
            const QPointF top = name->mapToScene(QPointF(0, 0));
            QVERIFY2(top.y() > below, qPrintable(QStringLiteral("%1 %2").arg(top.y()).arg(below)));
            // A card that was never placed in the column would keep a position of its own; sharing
            // the left edge with the first card rules that out.
            QCOMPARE(top.x(), view_item(tab, QStringLiteral("name_0"))->mapToScene(QPointF(0, 0)).x());
            QVERIFY(name->width() > 100);
            // The next card has to start below this button and not merely below the card's name
            // field.
            below = view_item(tab, QStringLiteral("addSpec_%1").arg(i))->mapToScene(QPointF(0, 0)).y();
        }
        // There must be three cards and no more: the area the tab began with was replaced, not
        // kept beside the imported ones.
        QVERIFY(!view_item(tab, QStringLiteral("name_3")));
        QCOMPARE(view_item(tab, QStringLiteral("bankName_1"))->property("text").toString(), QStringLiteral("Caja Sur"));
        QVERIFY(view_item(tab, QStringLiteral("bankName_1"))->mapToScene(QPointF(0, 0)).y()
                > view_item(tab, QStringLiteral("bankName_0"))->mapToScene(QPointF(0, 0)).y());
    }

    // Entering the phase reports nothing, though the first area takes the cost.
    void phaseEntryEmitsNothing()
    {
        TestEnv env;
        QuotationPhase phase;
        QSignalSpy changed(&phase, &QuotationPhase::sig_data_changed);
        ProposalModel *m = phase.tab_externa->model;
        // Two reports before the entry prove that the page relays the tab's changes, so the zero
        // afterwards is down to the entry itself.
        m->area_model()->updateArea(m->area_model()->rows()[0]["id"].get<double>(), QStringLiteral("investment"), 77.0);
        QCOMPARE(changed.count(), 2);
        changed.clear();
        QuotationEngine engine;   // an empty store and no pieces: an internal cost of 0.00
        const Json config{{"country", "MX"}};
        phase.load_data(&engine, {}, &config);
        QCOMPARE(changed.count(), 0);
        // The 77 was overwritten by the internal cost, so the entry did change the model without
        // reporting it; the MX country likewise set the rate to 16.
        QCOMPARE(m->area_model()->rows()[0]["investment"].get<double>(), 0.0);   // the internal cost
        QCOMPARE(m->taxRate(), 16.0);
        // The silence has to end with the entry. If the signals stayed blocked, the user's next
        // edits would go unreported.
        QVERIFY(!phase.signalsBlocked());
        m->setClientName(QStringLiteral("Ana"));
        QCOMPARE(changed.count(), 1);
        // Changes in the cost tab leave through the same signal of the page, so the count goes
        // from 1 to 2.
        emit phase.tab_interna->sig_data_changed();
        QCOMPARE(changed.count(), 2);
    }

    void oneImportDialogAfterEntries()
    {
        TestEnv env;
        // The costs come as a decimal, a text and an integer, and all three modules have to turn
        // into areas.
        QVERIFY(save_saved_modules(Json::array({Json{{"name", "Closet"}, {"cost", 900.0}, {"date", "2026-01-02"}},
                                                Json{{"name", "TV"}, {"cost", "50"}}, Json{{"name", "Baño"}, {"cost", 10}}})));
        ScriptedPrompts prompts;
        QuotationPhase phase;
        phase.set_prompts(&prompts);
        int runs = 0;
        bool tick = false;
        // Takes the place of running the dialog modally: it receives the finished dialog and
        // returns its result. With "tick" off it acts as a cancel; with it on it ticks all rows
        // and accepts.
        phase.run_import = [&](ImportModuleDialog &d) {
            ++runs;
            if (!tick)
                return int(QDialog::Rejected);
            for (auto &[chk, record] : d.checkboxes)
                chk->setChecked(true);
            d.accept_selection();
            return d.result();
        };
        phase.tab_externa->model->openImportDialog();   // before any entry: no connection yet
        QCOMPARE(runs, 0);
        // Entering the page three times must not connect the import request three times. If it
        // did, the single click below would run the dialog three times and not once.
        for (int i = 0; i < 3; ++i)
            phase.load_data(nullptr, {}, nullptr);
        click(view_item(*phase.tab_externa, QStringLiteral("openImportDialog")));
        QCOMPARE(runs, 1);
        QCOMPARE(phase.tab_externa->model->area_model()->rowCount(), 1);   // cancelled: nothing added
        tick = true;
        phase.tab_externa->model->openImportDialog();
        QCOMPARE(runs, 2);
        const Json &rows = phase.tab_externa->model->area_model()->rows();
        // The tab's own area comes first and the three modules follow in stored order, so row 2 is
        // "TV", whose text "50" has become the number 50.
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[2]["investment"].get<double>(), 50.0);
        QCOMPARE(load_saved_modules().size(), size_t(3));   // importing leaves the store as it was
        QCOMPARE(prompts.messages.size(), 0);
    }

    void tabChangeShowsButtons()
    {
        TestEnv env;
        QuotationPhase phase;
        phase.show();
        for (QPushButton *b : {phase.btn_home, phase.btn_back, phase.btn_catalog, phase.btn_del_sel})
            QVERIFY(b->isVisible());
        QCOMPARE(phase.tabs->tabText(0), QStringLiteral("Costos Internos (Producción)"));
        QCOMPARE(phase.tabs->tabText(1), QStringLiteral("Propuesta Comercial (Cliente)"));
        phase.tabs->setCurrentIndex(1);
        // The catalog and delete buttons belong to the cost tab and disappear on the proposal's;
        // the two navigation buttons stay on both.
        QVERIFY(!phase.btn_catalog->isVisible() && !phase.btn_del_sel->isVisible());
        QVERIFY(phase.btn_home->isVisible() && phase.btn_back->isVisible());
        phase.tabs->setCurrentIndex(0);
        QVERIFY(phase.btn_catalog->isVisible() && phase.btn_del_sel->isVisible());
        QSignalSpy home(&phase, &QuotationPhase::sig_go_home);
        QSignalSpy back(&phase, &QuotationPhase::sig_go_back);
        QTest::mouseClick(phase.btn_home, Qt::LeftButton);
        QTest::mouseClick(phase.btn_back, Qt::LeftButton);
        QCOMPARE(home.count() + back.count(), 2);
        QCOMPARE(phase.btn_back->text(), QStringLiteral("❮  Volver a Planos"));
    }

    void dialogRows()
    {
        TestEnv env;
        // Nine records, eight rows: the 42 is no object and is skipped in the list, but it still
        // occupies index 1 of the store. From there on a row's position is one less than its
        // stored index.
        QVERIFY(save_saved_modules(Json::parse(R"([
            {"id": "a", "name": "A", "cost": 150, "date": "2026-01-01"},
            42,
            {"id": "b", "name": "B", "cost": 99.999},
            {"id": "c", "name": "", "cost": -12.3, "date": "2026-02-02"},
            {"id": "d", "name": null, "cost": "150.5", "date": "x"},
            {"id": "e", "name": "E", "cost": "abc"},
            {"id": "f", "name": "F", "cost": [1]},
            {"id": "g", "name": "G", "cost": null},
            {"id": "h", "name": "H", "cost": "1e999"}
        ])")));
        ScriptedPrompts prompts;
        ImportModuleDialog dialog(nullptr, &prompts);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Importar Insumos"));
        // Two decimals for every cost: 99.999 is rounded up and "150.5" is read from its text.
        // Whatever gives no finite number, "1e999" included, is shown as 0.00 and keeps its row.
        QCOMPARE(row_texts(dialog), (QStringList{"A - 2026-01-01 | Costo: 150.00", "B -  | Costo: 100.00",
                                                 "Sin Nombre - 2026-02-02 | Costo: -12.30", "Sin Nombre - x | Costo: 150.50",
                                                 "E -  | Costo: 0.00", "F -  | Costo: 0.00", "G -  | Costo: 0.00",
                                                 "H -  | Costo: 0.00"}));
        // In a dialog an autoDefault button can be set off by Enter, so both are kept from it.
        QVERIFY(!dialog.btn_import->autoDefault() && !dialog.btn_cancel->autoDefault());

        // Nothing ticked: a warning, the dialog stays.
        dialog.accept_selection();
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Acción Inválida"));
        // Rejected is also the starting value of a dialog's result, so this means that it has not
        // been accepted.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // Deleting B: the question defaults to No; No keeps the ticks.
        dialog.checkboxes[0].first->setChecked(true);
        prompts.message_answers.enqueue(QMessageBox::No);
        // Takes the stored index, hence 2 for B although B is the second row. The answer has to be
        // queued beforehand, as the question is put and answered within this call.
        dialog.delete_module(2);
        QCOMPARE(prompts.messages.last().default_standard, QMessageBox::No);
        QVERIFY(dialog.checkboxes[0].first->isChecked());
        prompts.message_answers.enqueue(QMessageBox::Yes);
        dialog.delete_module(2);
        Json stored = load_saved_modules();
        QCOMPARE(stored.size(), size_t(8));
        QVERIFY(stored[1] == Json(42));
        // c has moved from index 3 to 2, and the 42 before it was neither removed nor shifted.
        QCOMPARE(stored[2]["id"].get<std::string>(), std::string("c"));
        QVERIFY(!dialog.checkboxes[0].first->isChecked());   // rebuilt unticked

        // A failed save keeps the record, in the store and in the list.
        saved_modules_testing::set_writer([](const QString &, const QByteArray &) {
            return VoidResult::failure(QStringLiteral("disco lleno"));
        });
        prompts.message_answers.enqueue(QMessageBox::Yes);
        dialog.delete_module(0);
        // Set back before the checks that follow, since a failing one would return and leave the
        // refusing writer in place for other tests.
        saved_modules_testing::set_writer({});
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Error"));
        QCOMPARE(prompts.messages.last().text,
                 QStringLiteral("No se pudo eliminar la cotización. Revise el registro vadovada_app.log."));
        // Seven rows against eight records: the difference is the 42, which has no row.
        QCOMPARE(dialog.checkboxes.size(), size_t(7));
        QCOMPARE(load_saved_modules().size(), size_t(8));

        // Ticking the third row, then the first: the records in row order.
        dialog.checkboxes[2].first->setChecked(true);
        // The rows are now a, c, d and so on. Ticking d and then a must still give a before d,
        // which is the order an import adds them in.
        dialog.checkboxes[0].first->setChecked(true);
        dialog.accept_selection();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selected_modules.size(), size_t(2));
        QCOMPARE(dialog.selected_modules[0]["id"].get<std::string>(), std::string("a"));
        QCOMPARE(dialog.selected_modules[1]["id"].get<std::string>(), std::string("d"));
    }

    void dialogEmptyStore()
    {
        TestEnv env;
        ScriptedPrompts prompts;
        ImportModuleDialog dialog(nullptr, &prompts);
        QCOMPARE(dialog.checkboxes.size(), size_t(0));
        const auto labels = dialog.container->findChildren<QLabel *>();
        // The notice is the single label in an empty list, so no row label has been left beside
        // it.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(), QStringLiteral("No hay cotizaciones guardadas."));
        dialog.accept_selection();
        // With no rows there is nothing to tick, so accepting ends in the same kind of warning and
        // not in an empty import.
        QCOMPARE(prompts.messages.size(), 1);
    }
};

int main(int argc, char *argv[])
{
    // Before any Qt object, as the application itself does.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // The software renderer draws without a graphics driver, which an offscreen run may not have.
    // Qt Quick reads the setting when it starts up, so it has to be in the environment by then.
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestProposalGui t;
    // Runs the tests one after the other on this one object and returns zero only when none has
    // failed, which becomes the exit code.
    return QTest::qExec(&t, argc, argv);
}

#include "test_proposal_gui.moc"
