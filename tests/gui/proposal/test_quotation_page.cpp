// The quotation page around its two tabs: entering it, its buttons per tab,
// the saved-module import dialog it opens, the PDF request it passes on.
#include "proposal_gui_support.h"

#include "support/test_main.h"

using namespace proposal_gui;

// Each test declares its TestEnv before its QuotationPhase, so the page is destroyed while the
// environment it ran in still exists. Q_OBJECT in a .cpp is why the .moc is included at the end.
class TestQuotationPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start_tests(); }

    // Runs before each test function, so the country one test loads does not reach the next.
    void init() { region_testing::reset_session_country(); }

    // Entering the phase reports nothing, though the first area takes the cost.
    void phaseEntryEmitsNothing()
    {
        TestEnv env;
        QuotationPhase phase;
        QSignalSpy changed(&phase, &QuotationPhase::sig_data_changed);
        ProposalModel *m = phase.tab_externa->model;
        // One edit of the area's investment gives two signals. That shows the spy is connected, so
        // the zero counted after the load means silence.
        m->area_model()->updateArea(m->area_model()->rows()[0]["id"].get<double>(), QStringLiteral("investment"), 77.0);
        QCOMPARE(changed.count(), 2);
        changed.clear();
        QuotationEngine engine; // an empty store and no pieces: an internal cost of 0.00
        const Json config{{"country", "MX"}};
        phase.load_data(&engine, {}, &config);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(m->area_model()->rows()[0]["investment"].get<double>(), 0.0); // the internal cost
        QCOMPARE(m->taxRate(), 16.0);
        // The silence must end with the load: a page left blocked would swallow the client name
        // below, which has to give exactly one signal.
        QVERIFY(!phase.signalsBlocked());
        m->setClientName(QStringLiteral("Ana"));
        QCOMPARE(changed.count(), 1);
        // The internal tab's own signal also comes out through the page, once.
        emit phase.tab_interna->sig_data_changed();
        QCOMPARE(changed.count(), 2);
    }

    void tabChangeShowsButtons()
    {
        TestEnv env;
        QuotationPhase phase;
        // isVisible() is false for the children of a window that was never shown, so the checks
        // below need this first.
        phase.show();
        for (QPushButton *b : {phase.btn_home, phase.btn_back, phase.btn_catalog, phase.btn_del_sel})
            QVERIFY(b->isVisible());
        QCOMPARE(phase.tabs->tabText(0), QStringLiteral("Costos Internos (Producción)"));
        QCOMPARE(phase.tabs->tabText(1), QStringLiteral("Propuesta Comercial (Cliente)"));
        phase.tabs->setCurrentIndex(1);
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

    void oneImportDialogAfterEntries()
    {
        TestEnv env;
        // The costs come as a number, as the text "50" and as an integer, and two records have no
        // date.
        QVERIFY(save_saved_modules(
            Json::array({Json{{"name", "Closet"}, {"cost", 900.0}, {"date", "2026-01-02"}},
                         Json{{"name", "TV"}, {"cost", "50"}}, Json{{"name", "Baño"}, {"cost", 10}}})));
        ScriptedPrompts prompts;
        QuotationPhase phase;
        phase.set_prompts(&prompts);
        int runs = 0;
        bool tick = false;
        // Takes the place of the dialog's modal run: the returned code is the dialog's result, and
        // tick chooses between cancelling and importing all.
        phase.run_import = [&](ImportModuleDialog &d) {
            ++runs;
            if (!tick)
                return int(QDialog::Rejected);
            for (auto &[chk, record] : d.checkboxes)
                chk->setChecked(true);
            d.accept_selection();
            return d.result();
        };
        phase.tab_externa->model->openImportDialog(); // before any entry: no connection yet
        QCOMPARE(runs, 0);
        // If each entry connected again, one request would now open three dialogs; runs below must
        // be 1.
        for (int i = 0; i < 3; ++i)
            phase.load_data(nullptr, {}, nullptr);
        click(view_item(*phase.tab_externa, QStringLiteral("openImportDialog")));
        QCOMPARE(runs, 1);
        QCOMPARE(phase.tab_externa->model->area_model()->rowCount(), 1); // cancelled: nothing added
        tick = true;
        phase.tab_externa->model->openImportDialog();
        QCOMPARE(runs, 2);
        const Json &rows = phase.tab_externa->model->area_model()->rows();
        // The one area that was there plus three imported modules. rows[2] is "TV", whose text
        // cost "50" arrives as 50.0.
        QCOMPARE(rows.size(), size_t(4));
        QCOMPARE(rows[2]["investment"].get<double>(), 50.0);
        QCOMPARE(load_saved_modules().size(), size_t(3)); // importing leaves the store as it was
        QCOMPARE(prompts.messages.size(), 0);
    }

    void pdfRequestLeavesThePage()
    {
        TestEnv env;
        QuotationPhase phase;
        QList<Json> sent;
        connect(&phase, &QuotationPhase::sig_generate_pdf, this, [&sent](const Json &p) { sent << p; });
        click(view_item(*phase.tab_externa, QStringLiteral("requestPdfGeneration")));
        QCOMPARE(sent.size(), 1);
        // The payload must equal what the model itself returns as its proposal.
        QVERIFY(sent[0] == phase.tab_externa->model->propuesta());
    }
};

vd_test::TestClass quotation_page_class()
{
    return vd_test::test_class<TestQuotationPage>();
}

#include "test_quotation_page.moc"
