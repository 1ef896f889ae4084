#include "tests.h"

#include "base/pricing/quotation_engine.h"
#include "controller_fixture.h"
#include "gui/mainwindow/main_window.h"
#include "base/proposal/proposal_model.h"
#include "base/proposal/proposal_values.h"
#include "base/project/project_file.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/quotation_phase.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <mutex>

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

// Every line of the estimate as shown ("item|quantity|unit or days|price|subtotal"),
// then the final cost.
QStringList estimate_shown(const InternalCostsTab &tab)
{
    QStringList out;
    for (const GridTableSection *s : {tab.section_a, tab.section_b, tab.section_c}) {
        for (const RowPtr &r : s->rows_data) {
            const QString desc = r->picker() ? r->picker()->currentText() : r->name_edit()->text();
            QString und;
            if (r->days())
                und = r->days()->text();
            else if (auto *label = qobject_cast<QLabel *>(r->und.data()))
                und = label->text();
            else if (auto *edit = qobject_cast<QLineEdit *>(r->und.data()))
                und = edit->text();
            out << QStringList{desc, r->cant->text(), und, r->p_unit->text(), r->sub->text()}.join(QLatin1Char('|'));
        }
        out << s->spin_imprev->text();
    }
    out << tab.spin_utilidad->text() << tab.lbl_master_total->text();
    return out;
}

} // namespace

// The estimate's own work goes into the project file: after a restart the
// opened project shows every line, the same final cost and the proposal's
// amount, with nothing modified; a label edit afterwards keeps the lines.
void TestQuotation::estimateSurvivesSaveAndReopen()
{
    QTemporaryDir outside;
    const QString path = outside.filePath(QStringLiteral("obra.dpro"));
    QStringList shown;
    QString amount;
    {
        ControllerFixture f;
        f.ctl().quotation_engine().price_manager.set("Movilidad o Transporte", 100.0);
        QVERIFY(f.import_files(
            {f.write_report(QStringLiteral("Obra/r.txt"),
                            {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560),
                             ControllerFixture::line(QStringLiteral("Base"), QStringLiteral("Melamina"), 800, 560)})}));
        f.ctl().handle_quote();
        InternalCostsTab *tab = f.ui().page_phase3->tab_interna;
        QuotationEngine *engine = &f.ctl().quotation_engine();
        tab->section_a->rows_data[0]->p_unit->setValue(185); // typed, not in this run's store
        tab->section_b->add_row(QStringLiteral("Flete de reparto"), 1, QStringLiteral("Und"), 120, engine, true);
        tab->section_c->rows_data[0]->days()->setValue(3);
        tab->section_c->rows_data[0]->p_unit->setValue(150);
        tab->section_c->add_row(QStringLiteral("Oficial Armador"), 2, QStringLiteral("2.5"), 90, engine, true);
        tab->section_a->spin_imprev->setValue(10);
        tab->section_b->spin_imprev->setValue(5);
        tab->spin_utilidad->setValue(30);
        shown = estimate_shown(*tab);
        amount = investment(*f.ui().page_phase3->tab_externa->model);
        QVERIFY(amount.startsWith(QLatin1String("1602.5"))); // (92.5 × 1.1 + 220 × 1.05 + 900) × 1.3
        QVERIFY(saved_to(f, path));
    }

    ControllerFixture g; // the program started again, with its own user folder
    QuotationPhase *page = g.ui().page_phase3;
    QVERIFY(opened(g, path));
    QCOMPARE(investment(*page->tab_externa->model), amount);
    QVERIFY(!g.ui().is_modified);
    g.ctl().handle_quote();
    QCOMPARE(estimate_shown(*page->tab_interna), shown);
    QCOMPARE(investment(*page->tab_externa->model), amount);
    QVERIFY(!g.ui().is_modified);

    // A label edited in the table: the page keeps every line.
    emit page->sig_go_home();
    Json edited = g.ctl().engine().processed_data[0]->to_dict(false);
    edited["etiq"] = "Lateral izquierdo";
    emit g.ui().sig_update_pieza(0, edited);
    QCOMPARE(QString::fromStdString(g.ctl().engine().processed_data[0]->to_dict(false)["etiq"].get<std::string>()),
             QStringLiteral("Lateral izquierdo"));
    g.ctl().handle_quote();
    QCOMPARE(estimate_shown(*page->tab_interna), shown);
    QCOMPARE(investment(*page->tab_externa->model), amount);
}

// A file of an earlier build has no estimate: it opens as before, the
// proposal's amount held until the estimate or the pieces change.
void TestQuotation::fileWithoutEstimateFillsAfresh()
{
    ControllerFixture f;
    f.ctl().quotation_engine().price_manager.set("Movilidad o Transporte", 100.0);
    QVERIFY(f.import_files(
        {f.write_report(QStringLiteral("Obra/r.txt"),
                        {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560)})}));
    QuotationPhase *page = f.ui().page_phase3;
    f.ctl().handle_quote();
    page->tab_interna->section_b->add_row(QStringLiteral("Flete"), 1, QStringLiteral("Und"), 40,
                                          &f.ctl().quotation_engine(), true);
    const QString path = f.env.file(QStringLiteral("obra.dpro"));
    QVERIFY(saved_to(f, path));
    emit page->sig_go_home();
    // The same file as an earlier build wrote it: no "costos.json".
    Result<ProjectFile> read = ProjectFile::read(path);
    QVERIFY(read.ok());
    QVERIFY(!read->estimate_data.empty());
    ProjectFile earlier = read.value();
    earlier.estimate_data = Json::object();
    earlier.quotation_data["areas"][0]["investment"] = 2696.77;
    QVERIFY(earlier.write(path).ok());

    QVERIFY(opened(f, path));
    f.ctl().handle_quote();
    QCOMPARE(page->tab_interna->section_b->rows_data.size(), size_t(1)); // the bare fill
    QCOMPARE(investment(*page->tab_externa->model), QStringLiteral("2696.77"));
    QVERIFY(!f.ui().is_modified);
}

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
    QVERIFY(f.import_files(
        {f.write_report(QStringLiteral("Obra/r.txt"),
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
    // New pieces: the next estimate is the proposal's (the one the file kept,
    // saved before the margin was raised).
    QVERIFY(f.import_files(
        {f.write_report(QStringLiteral("Obra2/r.txt"),
                        {ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Roble"), 700, 396)})}));
    f.ctl().handle_quote();
    QCOMPARE(investment(*proposal), QStringLiteral("100.0"));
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
    QVERIFY(f.import_files(
        {f.write_report(QStringLiteral("Obra/r.txt"),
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

namespace {

// Imports one report as the user does or as the watched folder does (whose
// question about the unsaved job is answered "No, descartar y cargar").
bool import_job(ControllerFixture &f, const QString &path, bool watched)
{
    if (!watched)
        return f.import_files({path});
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    if (f.ui().is_modified)
        f.prompts.message_answers << 1;
    return f.ctl().handle_load_files({path}, false, true) && f.wait_for(finished);
}

// Asks for the proposal's PDF through its model, as the view's button does,
// and answers the picker; the writer records the number printed.
bool proposal_pdf_written(ControllerFixture &f, const QString &path)
{
    QSignalSpy done(&f.ctl(), &AppController::quote_pdf_finished);
    f.prompts.pick_answers << QStringList{path};
    f.ui().page_phase3->tab_externa->model->requestPdfGeneration();
    return f.wait_for(done) && done.first().first().toBool();
}

QString estimate_text(const QString &project)
{
    Result<ProjectFile> read = ProjectFile::read(project);
    return read.ok() ? QString::fromStdString(read->estimate_data.dump()) : QStringLiteral("<unreadable>");
}

} // namespace

void TestQuotation::newJobStartsTheEstimateAfresh_data()
{
    QTest::addColumn<bool>("watched");
    QTest::addColumn<bool>("quotedB"); // the quotation page entered for B before the save
    QTest::addColumn<bool>("onPage"); // B arrives while A's estimate shows
    QTest::newRow("by hand, saved at once") << false << false << false;
    QTest::newRow("by hand, B quoted") << false << true << false;
    QTest::newRow("watched folder, saved at once") << true << false << false;
    QTest::newRow("watched folder, B quoted") << true << true << false;
    QTest::newRow("watched folder, while A's estimate shows") << true << true << true;
}

// Job A's estimate and proposal PDF are made, then job B replaces the pieces:
// B's project file keeps none of A's lines; A's file, opened again, shows its own.
void TestQuotation::newJobStartsTheEstimateAfresh()
{
    QFETCH(bool, watched);
    QFETCH(bool, quotedB);
    QFETCH(bool, onPage);
    ControllerFixture::Setup setup;
    setup.extra.quote_pdf_writer = [](const Json &, const QString &) { return true; };
    ControllerFixture f(setup);
    QuotationEngine *engine = &f.ctl().quotation_engine();
    engine->price_manager.set("Movilidad o Transporte", 100.0);
    QuotationPhase *page = f.ui().page_phase3;
    QVERIFY(import_job(
        f,
        f.write_report(QStringLiteral("ObraA/r.txt"),
                       {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560)}),
        watched));
    f.ctl().handle_quote();
    page->tab_interna->section_b->add_row(QStringLiteral("Flete de la obra A"), 1, QStringLiteral("Und"), 120, engine,
                                          true);
    const QStringList shownA = estimate_shown(*page->tab_interna);
    QVERIFY(proposal_pdf_written(f, f.env.file(QStringLiteral("a.pdf"))));
    const QString pathA = f.env.file(QStringLiteral("a.dpro"));
    QVERIFY(saved_to(f, pathA));
    QVERIFY(estimate_text(pathA).contains(QLatin1String("Flete de la obra A")));
    if (!onPage)
        emit page->sig_go_home();

    QVERIFY(import_job(
        f,
        f.write_report(QStringLiteral("ObraB/r.txt"),
                       {ControllerFixture::line(QStringLiteral("Puerta"), QStringLiteral("Roble"), 700, 396)}),
        watched));
    if (onPage) {
        const QString shownB = estimate_shown(*page->tab_interna).join(u'\n');
        QVERIFY2(shownB.contains(QLatin1String("Roble")) && !shownB.contains(QLatin1String("Flete de la obra A")),
                 qPrintable(shownB));
    } else if (quotedB) {
        f.ctl().handle_quote();
    }
    emit page->sig_go_home();
    const QString pathB = f.env.file(QStringLiteral("b.dpro"));
    QVERIFY(saved_to(f, pathB));
    const QString savedB = estimate_text(pathB);
    QVERIFY2(!savedB.contains(QLatin1String("Flete de la obra A")) && !savedB.contains(QLatin1String("Melamina")),
             qPrintable(savedB));
    if (quotedB)
        QVERIFY2(savedB.contains(QLatin1String("Roble")), qPrintable(savedB));
    else
        QCOMPARE(savedB, QStringLiteral("{}")); // never estimated: no "costos.json"

    QVERIFY(opened(f, pathA));
    f.ctl().handle_quote();
    QCOMPARE(estimate_shown(*page->tab_interna), shownA);
}

// Once a proposal's PDF is asked for, its number is spent: the next job's
// proposal (after an import, "Nuevo Pedido", or a project saved without a
// proposal) takes the next one at once; a proposal reopened keeps its own.
void TestQuotation::eachJobTakesTheNextNumber()
{
    auto printed = std::make_shared<QStringList>();
    auto mutex = std::make_shared<std::mutex>();
    ControllerFixture::Setup setup;
    setup.extra.quote_pdf_writer = [printed, mutex](const Json &propuesta, const QString &) {
        std::lock_guard lock(*mutex);
        printed->append(QString::fromStdString(propuesta["client"]["numero"].get<std::string>()));
        return true;
    };
    ControllerFixture f(setup);
    ProposalModel *proposal = f.ui().page_phase3->tab_externa->model;
    const int year = proposal::today().year();
    auto number = [year](int n) { return proposal::proposal_number(year, n); };
    auto job = [&f](const QString &name) {
        return f.import_files({f.write_report(
            name + QStringLiteral("/r.txt"),
            {ControllerFixture::line(QStringLiteral("Lateral"), QStringLiteral("Melamina"), 720, 560)})});
    };

    QVERIFY(job(QStringLiteral("ObraA")));
    QCOMPARE(proposal->numero(), number(1));
    QVERIFY(proposal_pdf_written(f, f.env.file(QStringLiteral("a.pdf"))));
    QVERIFY(proposal_pdf_written(f, f.env.file(QStringLiteral("a2.pdf")))); // the same proposal again
    const QString pathA = f.env.file(QStringLiteral("a.dpro"));
    QVERIFY(saved_to(f, pathA));

    QVERIFY(job(QStringLiteral("ObraB")));
    QCOMPARE(proposal->numero(), number(2));
    QVERIFY(job(QStringLiteral("ObraC"))); // B's number was never issued: C takes it
    QCOMPARE(proposal->numero(), number(2));
    QVERIFY(proposal_pdf_written(f, f.env.file(QStringLiteral("c.pdf"))));
    QCOMPARE(*printed, QStringList({number(1), number(1), number(2)}));

    f.ctl().handle_new_project(true); // "Nuevo Pedido"
    QCOMPARE(proposal->numero(), number(3));

    QVERIFY(opened(f, pathA));
    QCOMPARE(proposal->numero(), number(1));
    QVERIFY(!f.ui().is_modified);

    // A project saved before any proposal existed: a new proposal.
    Result<ProjectFile> read = ProjectFile::read(pathA);
    QVERIFY(read.ok());
    ProjectFile bare = read.value();
    bare.quotation_data = Json::object();
    const QString pathBare = f.env.file(QStringLiteral("sin_propuesta.dpro"));
    QVERIFY(bare.write(pathBare).ok());
    QVERIFY(opened(f, pathBare));
    QCOMPARE(proposal->numero(), number(3));
    QVERIFY(!f.ui().is_modified);
}
