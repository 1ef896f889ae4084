// The proposal tab's QML view: how it loads and lays out at each density tier,
// its long texts and the wheel over them, its cards after a project opened
// while it was hidden, and a view that does not load.
#include "proposal_gui_support.h"

#include "support/test_main.h"

using namespace proposal_gui;

class TestProposalView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start_tests(); }

    void init() { region_testing::reset_session_country(); }

    void themeMetricsPerTier_data()
    {
        QTest::addColumn<int>("height");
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
        METRICS = saved;
        QCOMPARE(tab.quick_widget->status(), QQuickWidget::Ready);
        QQmlContext *context = tab.quick_widget->rootContext();
        const QVariantMap metrics = context->contextProperty(QStringLiteral("ThemeMetrics")).toMap();
        QList<int> got;
        for (const QString &key : CommercialProposalTab::theme_metrics_keys()) {
            QCOMPARE(metrics.value(key).typeId(), QMetaType::Int);
            got << metrics.value(key).toInt();
        }
        QCOMPARE(got, values);
        QCOMPARE(context->contextProperty(QStringLiteral("cTextPrimary")).toString(), QStringLiteral("#111827"));
        QCOMPARE(context->contextProperty(QStringLiteral("cSurfaceHover")).toString(), QStringLiteral("#F3F4F6"));
        QVERIFY(context->contextProperty(QStringLiteral("appContext"))
                    .value<QObject *>()
                    ->property("assetsPath")
                    .toString()
                    .endsWith(QStringLiteral("/assets")));
        // The view lays out at the panel width of the tier.
        tab.resize(1400, 900);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QQuickItem *name = view_item(tab, QStringLiteral("companyName"));
        QVERIFY(name);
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
        QTest::addColumn<bool>("oneRow"); // the commands beside the box
        QTest::addColumn<bool>("fullBox"); // the box at its 320 px, else narrower than its row
        QTest::newRow("1920 × 1080, maximised") << 1080 << QSize(1920, 1020) << 1500.0 << true << true;
        QTest::newRow("1366 × 768, maximised") << 768 << QSize(1366, 708) << 1500.0 << true << true;
        QTest::newRow("1366 × 768, a 1200 × 690 window, nothing priced")
            << 768 << QSize(1200, 690) << 0.0 << true << false;
        QTest::newRow("1366 × 768, a 1200 × 690 window, millions")
            << 768 << QSize(1200, 690) << 1234567.89 << false << true;
        QTest::newRow("1280 × 720, maximised") << 720 << QSize(1280, 660) << 1500.0 << true << true;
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
        m->setIncludeTax(true);
        m->area_model()->updateArea(m->area_model()->rows()[0]["id"].get<double>(), QStringLiteral("investment"),
                                    investment);
        phase.tabs->setCurrentIndex(1);
        phase.show();
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        QQuickItem *root = phase.tab_externa->quick_widget->rootObject();
        QTRY_COMPARE(root->width(), qreal(phase.tab_externa->quick_widget->width()));
        QTest::qWait(50);
        auto rect_of = [](QQuickItem *item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        const QRectF view(0, 0, root->width(), root->height());
        QQuickItem *box = view_item(*phase.tab_externa, QStringLiteral("totalsBox"));
        QVERIFY(box);
        const QRectF boxRect = rect_of(box);
        QVERIFY2(view.contains(boxRect), qPrintable(QStringLiteral("%1 %2").arg(boxRect.right()).arg(view.right())));
        for (const char *name : {"baseInvestment", "taxAmount", "total"}) { // the amounts not cut
            QQuickItem *amount = view_item(*phase.tab_externa, QString::fromLatin1(name));
            QVERIFY2(boxRect.contains(rect_of(amount)) && amount->width() >= amount->implicitWidth() - 0.5, name);
        }
        QList<bool> rows; // beside the box, per command
        for (const char *name : {"saveConfiguration", "requestPdfGeneration"}) {
            QQuickItem *button = view_item(*phase.tab_externa, QString::fromLatin1(name));
            QVERIFY(button);
            const QRectF r = rect_of(button);
            QVERIFY2(view.contains(r),
                     qPrintable(QStringLiteral("%1: %2..%3 in %4")
                                    .arg(QString::fromLatin1(name))
                                    .arg(r.left())
                                    .arg(r.right())
                                    .arg(view.right())));
            QVERIFY2(button->width() >= button->implicitWidth() - 0.5, name); // its text not cut
            rows << (r.top() < boxRect.bottom());
        }
        QCOMPARE(rows, QList<bool>({oneRow, oneRow}));
        QCOMPARE(box->width() == 320.0, fullBox);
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
        static QStringList messages;
        messages.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
                // The engine's own messages, and any that name a QML file (the
                // offscreen platform's notes are not the view's).
                const QByteArray category(context.category ? context.category : "");
                const bool from_qml = category == "qml" || category == "js" || category.startsWith("qt.qml")
                    || category.startsWith("qt.quick") || text.contains(QLatin1String(".qml"));
                if (type != QtDebugMsg && type != QtInfoMsg && from_qml)
                    messages << text;
            });
        {
            const ThemeMetrics saved = METRICS;
            METRICS = ThemeMetrics();
            METRICS.calibrate_to_screen(height);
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
        QCOMPARE(messages, QStringList());
    }

    // The description and conditions boxes keep their height and scroll with
    // the cursor, at every tier: the last line typed is in view.
    void longTextsScrollWithTheCursor_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("lines");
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
        QQuickItem *flick = area;
        while (flick && !flick->inherits("QQuickFlickable"))
            flick = flick->parentItem();
        QVERIFY(flick);
        const double box_height = flick->height();
        area->setProperty("text", QString());
        area->forceActiveFocus();
        QTRY_VERIFY(area->hasActiveFocus());
        for (int i = 1; i <= lines; ++i) {
            if (i > 1)
                QTest::keyClick(tab.quick_widget, Qt::Key_Return);
            QTest::keyClicks(tab.quick_widget, QStringLiteral("Linea %1").arg(i));
        }
        QCoreApplication::processEvents();
        QCOMPARE(flick->height(), box_height); // the box does not grow
        const QRectF cursor = area->property("cursorRectangle").toRectF();
        const double top = cursor.top() - flick->property("contentY").toDouble();
        QVERIFY2(top >= -0.5 && top + cursor.height() <= flick->height() + 0.5,
                 qPrintable(QStringLiteral("cursor at %1..%2 in a box of %3")
                                .arg(top)
                                .arg(top + cursor.height())
                                .arg(flick->height())));
        QVERIFY(flick->property("contentY").toDouble() > 0); // it scrolled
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
        QTest::addColumn<int>("lines"); // of text in the box
        QTest::addColumn<bool>("boxScrolls");
        const QList<std::tuple<const char *, int, QSize>> tiers = {{"spacious", 1080, QSize(1920, 1020)},
                                                                   {"compact", 768, QSize(1366, 708)},
                                                                   {"ultra-compact", 720, QSize(1280, 660)}};
        for (const auto &[tier, height, window] : tiers) {
            for (const char *box : {"description", "notes"}) {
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
        const double panelBefore = std::clamp(boxTop - 30, 40.0, panelRoom - 40);
        QVERIFY2(panelRoom >= 80, qPrintable(QString::number(panelRoom)));
        panel->setProperty("contentY", panelBefore);
        QCoreApplication::processEvents();
        QVERIFY(boxTop >= panelBefore && boxTop + boxFlick->height() <= panelBefore + panel->height());
        if (focused) {
            click_at(tab, boxFlick);
            QTRY_VERIFY(area->hasActiveFocus());
            boxFlick->setProperty("contentY", 0); // the cursor's line brought into view: back to the top
            panel->setProperty("contentY", panelBefore);
        }
        QCoreApplication::processEvents();
        const double boxRoom = boxFlick->property("contentHeight").toDouble() - boxFlick->height();
        QCOMPARE(boxRoom > 1, lines > 3);

        for (int notch = 0; notch < 2; ++notch)
            wheel_over(tab, boxFlick, true);
        if (boxScrolls) {
            QTRY_VERIFY(boxFlick->property("contentY").toDouble() > 1);
            QTest::qWait(300);
            QCOMPARE(panel->property("contentY").toDouble(), panelBefore);
        } else {
            QTRY_VERIFY2(panel->property("contentY").toDouble() > panelBefore + 10,
                         qPrintable(QString::number(panel->property("contentY").toDouble() - panelBefore)));
            if (!focused)
                QCOMPARE(boxFlick->property("contentY").toDouble(), 0.0);
        }
        // And up again: from the same place, the wheel up moves the panel up.
        if (!boxScrolls) {
            QTest::qWait(400);
            panel->setProperty("contentY", panelBefore);
            QCoreApplication::processEvents();
            for (int notch = 0; notch < 2; ++notch)
                wheel_over(tab, boxFlick, false);
            QTRY_VERIFY(panel->property("contentY").toDouble() < panelBefore - 10);
        }
    }

    // A focused box commits its text as the view goes away: the page, being
    // destroyed, reports no change (its listener, the window, may be half
    // gone by then).
    void noChangeReportedWhileDestroyed()
    {
        TestEnv env;
        std::unique_ptr<QuotationPhase> page = phase_for_screen(768, QSize(1366, 708));
        page->tabs->setCurrentIndex(1);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        CommercialProposalTab &tab = *page->tab_externa;
        QTRY_COMPARE(tab.quick_widget->rootObject()->width(), qreal(tab.quick_widget->width()));
        QQuickItem *area = view_item(tab, QStringLiteral("description"));
        QVERIFY(area);
        click_at(tab, area->parentItem());
        QTRY_VERIFY(area->hasActiveFocus());
        area->setProperty("text", QStringLiteral("Cocina en melamina"));
        QCoreApplication::processEvents();
        int reported = 0;
        connect(page.get(), &QuotationPhase::sig_data_changed, this, [&reported] { ++reported; });
        page.reset();
        QCOMPARE(reported, 0);
    }

    // A project opened while the proposal tab has never been shown replaces
    // the area and account cards under the hidden view; the old cards are
    // deleted before the tab shows, and showing it lays out the new ones.
    void importWhileHiddenThenShown_data()
    {
        QTest::addColumn<bool>("pageShown"); // the quotation page on screen, the cost tab current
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
            for (int k = 0; k <= i; ++k)
                specs.push_back(Json{{"id", 10.0 * i + k}, {"category", "Tablero"}, {"details", "Melamina"}});
            areas.push_back(Json{{"id", double(i + 1)},
                                 {"name", "Área " + std::to_string(i)},
                                 {"description", ""},
                                 {"investment", 100.0 * (i + 1)},
                                 {"specs", specs}});
        }
        const Json banks = Json::array({Json{{"id", 7.0}, {"bankName", "Banco Andino"}, {"accountType", "Ahorros"}},
                                        Json{{"id", 8.0}, {"bankName", "Caja Sur"}, {"accountType", "Corriente"}}});
        Json record{{"clientName", "Ana"}, {"areas", areas}, {"banks", banks}};
        for (int i = 0; i < opens; ++i) {
            QVERIFY(!tab.isVisible());
            tab.model->import_data(record);
            record = tab.model->export_data();
            QTest::qWait(20); // the replaced cards are deleted meanwhile
        }

        phase.show();
        phase.tabs->setCurrentIndex(1);
        QVERIFY(QTest::qWaitForWindowExposed(&phase));
        QTRY_VERIFY(tab.quick_widget->isVisible());
        QTest::qWait(20);
        double below = -1;
        for (int i = 0; i < 3; ++i) {
            QQuickItem *name = view_item(tab, QStringLiteral("name_%1").arg(i));
            QVERIFY(name);
            QCOMPARE(name->property("text").toString(), QStringLiteral("Área %1").arg(i));
            QVERIFY(view_item(tab, QStringLiteral("category_%1_%2").arg(i).arg(i)));
            // Each card laid out below the one before, as wide as the others.
            const QPointF top = name->mapToScene(QPointF(0, 0));
            QVERIFY2(top.y() > below, qPrintable(QStringLiteral("%1 %2").arg(top.y()).arg(below)));
            QCOMPARE(top.x(), view_item(tab, QStringLiteral("name_0"))->mapToScene(QPointF(0, 0)).x());
            QVERIFY(name->width() > 100);
            below = view_item(tab, QStringLiteral("addSpec_%1").arg(i))->mapToScene(QPointF(0, 0)).y();
        }
        QVERIFY(!view_item(tab, QStringLiteral("name_3")));
        QCOMPARE(view_item(tab, QStringLiteral("bankName_1"))->property("text").toString(), QStringLiteral("Caja Sur"));
        QVERIFY(view_item(tab, QStringLiteral("bankName_1"))->mapToScene(QPointF(0, 0)).y()
                > view_item(tab, QStringLiteral("bankName_0"))->mapToScene(QPointF(0, 0)).y());
    }

    void missingViewIsLogged()
    {
        TestEnv env;
        QVERIFY(QResource::unregisterResource(QStringLiteral(VD_REAL_RCC)));
        vdlog::Capture log;
        CommercialProposalTab tab;
        QVERIFY(QResource::registerResource(QStringLiteral(VD_REAL_RCC)));
        QCOMPARE(tab.quick_widget->status(), QQuickWidget::Error);
        QVERIFY(
            !log.lines().filter(QStringLiteral("ERROR - [QML] Error de carga: qrc:/src/qml/MainView.qml")).isEmpty());
        QCOMPARE(tab.model->area_model()->rowCount(), 1); // the model still serves the project
    }
};

vd_test::TestClass proposal_view_class()
{
    return vd_test::test_class<TestProposalView>();
}

#include "test_proposal_view.moc"
