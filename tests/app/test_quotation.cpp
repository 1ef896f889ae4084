#include "tests.h"

#include "base/pricing/quotation_engine.h"
#include "controller_fixture.h"
#include "gui/mainwindow/main_window.h"
#include "base/proposal/proposal_model.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/quotation_phase.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

namespace {

QString investment(const ProposalModel &proposal)
{
    return QString::fromStdString(proposal.area_model()->rows()[0]["investment"].dump());
}

bool saved_to(ControllerFixture &f, const QString &path)
{
    QSignalSpy saved(&f.ctl(), &AppController::save_finished);
    f.ctl().handle_save_project(path);
    return f.wait_for(saved) && saved.first().first().toBool();
}

bool opened(ControllerFixture &f, const QString &path)
{
    QSignalSpy done(&f.ctl(), &AppController::project_load_finished);
    f.ctl().handle_load_project(path);
    return f.wait_for(done) && done.first().first().toBool();
}

} // namespace

// The quotation page gets the controller's one engine; its catalogue works on
// that engine's store and speaks through the window's prompts.
void TestQuotation::pageGetsTheOneEngine()
{
    ControllerFixture f;
    QuotationEngine &engine = f.ctl().quotation_engine();
    QCOMPARE(engine.price_manager.db_path(), f.env.user_folder() + QStringLiteral("/prices_db.json"));
    QuotationPhase *page = f.ui().page_phase3;
    QVERIFY(!page->quotation_engine());

    f.ctl().handle_quote();
    QCOMPARE(page->quotation_engine(), &engine);
    QCOMPARE(f.ui().content_stack->currentWidget(), page);

    const PriceManager *listed = nullptr;
    page->run_catalog = [&listed](CatalogDialog &d) {
        listed = d.price_manager;
        d.edit_row(); // nothing chosen: a box
        d.reject();
        return d.result();
    };
    QTest::mouseClick(page->btn_catalog, Qt::LeftButton);
    QCOMPARE(listed, &engine.price_manager);
    QCOMPARE(f.prompts.box_texts(), QStringList{QStringLiteral("Atención|Seleccione un insumo para editar.")});
}

// The project file keeps the proposal's amount but not the estimate's
// services, labour or contingencies: entering the quotation page after an
// open leaves the saved amount until the estimate or the pieces change.
void TestQuotation::openedAmountSurvivesTheEstimate()
{
    ControllerFixture f;
    f.ctl().quotation_engine().price_manager.set("Movilidad o Transporte", 100.0);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"),
                                           {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560)})}));
    QuotationPhase *page = f.ui().page_phase3;
    ProposalModel *proposal = page->tab_externa->model;
    f.ctl().handle_quote();
    QCOMPARE(investment(*proposal), QStringLiteral("100.0")); // a new job takes the estimate
    proposal->area_model()->updateArea(proposal->area_model()->rows()[0]["id"].get<double>(),
                                       QStringLiteral("investment"), 2696.77);
    const QString path = f.env.file(QStringLiteral("obra.dpro"));
    QVERIFY(saved_to(f, path));
    emit page->sig_go_home();

    auto enter_after_open = [&] {
        QVERIFY(opened(f, path));
        QCOMPARE(investment(*proposal), QStringLiteral("2696.77"));
        f.ctl().handle_quote();
        QCOMPARE(investment(*proposal), QStringLiteral("2696.77"));
        emit page->sig_go_home();
        f.ctl().handle_quote();
        QCOMPARE(investment(*proposal), QStringLiteral("2696.77"));
        QVERIFY(!f.ui().is_modified);
    };
    enter_after_open();
    if (QTest::currentTestFailed())
        return;
    // A change of the estimate reaches the proposal and marks the project modified.
    page->tab_interna->spin_utilidad->setValue(10);
    QCOMPARE(investment(*proposal), QStringLiteral("110.0"));
    QVERIFY(f.ui().is_modified);
    emit page->sig_go_home();

    f.ui().set_modified_state(false);
    enter_after_open(); // reopened: held again
    if (QTest::currentTestFailed())
        return;
    emit page->sig_go_home();
    // New pieces: the next estimate is the proposal's.
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra2/r.txt"),
                                           {ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Roble"), 700, 396)})}));
    f.ctl().handle_quote();
    QCOMPARE(investment(*proposal), QStringLiteral("110.0"));
}

void TestQuotation::openedAmountGivesWayToChangedPieces_data()
{
    QTest::addColumn<QString>("change");
    for (const char *change : {"piece added", "piece edited", "piece deleted", "bands edited", "new project"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

void TestQuotation::openedAmountGivesWayToChangedPieces()
{
    QFETCH(QString, change);
    ControllerFixture f;
    f.ctl().quotation_engine().price_manager.set("Movilidad o Transporte", 100.0);
    QVERIFY(f.import_files({f.write_report(QStringLiteral("Obra/r.txt"),
                                           {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560),
                                            ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina"), 800, 560)})}));
    QuotationPhase *page = f.ui().page_phase3;
    ProposalModel *proposal = page->tab_externa->model;
    proposal->area_model()->updateArea(proposal->area_model()->rows()[0]["id"].get<double>(),
                                       QStringLiteral("investment"), 2696.77);
    const QString path = f.env.file(QStringLiteral("obra.dpro"));
    QVERIFY(saved_to(f, path));
    QVERIFY(opened(f, path));
    f.ctl().handle_quote();
    QCOMPARE(investment(*proposal), QStringLiteral("2696.77"));
    emit page->sig_go_home();

    const Json piece = {{"mat", "Melamina"}, {"cant", "1"}, {"l", "700"}, {"a", "200"}};
    if (change == QLatin1String("piece added"))
        emit f.ui().sig_add_pieza(piece);
    else if (change == QLatin1String("piece edited"))
        emit f.ui().sig_update_pieza(0, piece);
    else if (change == QLatin1String("piece deleted"))
        emit f.ui().sig_delete_pieza(0);
    else if (change == QLatin1String("bands edited"))
        emit f.ui().sig_edges_updated(Json{{"PVC", "PVC Blanco"}});
    else
        f.ctl().handle_new_project(true);
    f.ctl().handle_quote();
    QCOMPARE(investment(*proposal), QStringLiteral("100.0"));
}
