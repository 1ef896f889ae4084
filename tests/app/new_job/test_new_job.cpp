// Two jobs in a row through the whole window, with the proposal's QML view:
// the next job's proposal, "Nuevo Pedido" from every page, and a price edit
// in the catalogue that the next job still finds.
#include "../controller_fixture.h"
#include "export_test_support.h"

#include "base/pricing/quotation_engine.h"
#include "base/project/project_file.h"
#include "base/proposal/proposal_model.h"
#include "base/proposal/proposal_values.h"
#include "base/region/app_country.h"
#include "gui/mainwindow/main_window.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/insumo_form_dialog.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/quotation_phase.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QResource>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

const QString kBaseTitle = QStringLiteral("VA Dovada v2.4.0 - Proyecto: [ ");

bool import_job(ControllerFixture &f, const QString &path, bool watched)
{
    if (!watched)
        return f.import_files({path});
    QSignalSpy finished(&f.ctl(), &AppController::import_finished);
    if (f.ui().is_modified)
        f.prompts.message_answers << 1; // "No, descartar y cargar"
    return f.ctl().handle_load_files({path}, false, true) && f.wait_for(finished);
}

QString job(ControllerFixture &f, const QString &folder, const QStringList &materials)
{
    QStringList lines;
    int n = 0;
    for (const QString &material : materials)
        lines << ControllerFixture::line(QStringLiteral("Pieza %1").arg(++n), material, 720, 560);
    return f.write_report(folder + QStringLiteral("/reporte general zq.txt"), lines);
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

// The view's "Generar PDF", the picker answered with `path`.
bool pdf_from_view(ControllerFixture &f, const QString &path)
{
    QSignalSpy done(&f.ctl(), &AppController::quote_pdf_finished);
    f.prompts.pick_answers << QStringList{path};
    if (!f.ui().page_phase3->tab_externa->press_view_button(QStringLiteral("requestPdfGeneration")))
        return false;
    return f.wait_for(done, 1, 30000) && done.first().first().toBool();
}

QString quotation_text(const QString &project)
{
    Result<ProjectFile> read = ProjectFile::read(project);
    return read.ok() ? QString::fromStdString(read->quotation_data.dump()) : QStringLiteral("<unreadable>");
}

// The proposal numbers ("PRJ-2026-001") a PDF prints.
QStringList printed_numbers(const QString &pdf)
{
    static const QRegularExpression number(QStringLiteral("PRJ-\\d{4}-\\d{3,}"));
    QStringList found;
    for (const QRegularExpressionMatch &m : number.globalMatch(exports_test::pdf_text(pdf)))
        found << m.captured();
    return found;
}

QToolButton *sidebar_button(MainWindow &w, const QString &text)
{
    for (QToolButton *b : w.findChildren<QToolButton *>())
        if (b->text().trimmed() == text)
            return b;
    return nullptr;
}

// The estimate's line of `key`: "shown text|unit price".
QString estimate_line(const InternalCostsTab &tab, const QString &key)
{
    for (const RowPtr &r : tab.section_a->rows_data)
        if (r->picker() && r->picker()->currentData().toString() == key)
            return r->picker()->currentText() + QLatin1Char('|') + r->p_unit->text();
    return QString();
}

} // namespace

class TestNewJob : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void nextJobsProposalStartsAfresh_data();
    void nextJobsProposalStartsAfresh();
    void newOrderFromEveryPage_data();
    void newOrderFromEveryPage();
    void priceOnlyEditKeepsTheBoard();
    void everyProposalPrintsANumberOfItsOwn_data();
    void everyProposalPrintsANumberOfItsOwn();
};

void TestNewJob::initTestCase()
{
    QVERIFY(QResource::registerResource(QStringLiteral(VD_REAL_RCC)));
}

void TestNewJob::init()
{
    region_testing::reset_session_country();
}

void TestNewJob::nextJobsProposalStartsAfresh_data()
{
    QTest::addColumn<bool>("watched");
    QTest::addColumn<bool>("onProposal"); // B arrives while A's proposal shows
    QTest::newRow("by hand") << false << false;
    QTest::newRow("watched folder") << true << false;
    QTest::newRow("watched folder, while A's proposal shows") << true << true;
}

// Job A's proposal is typed and printed; job B, imported next, gets the
// proposal of a fresh start: none of A's client, project or area, the
// workshop's data as saved with "Guardar Datos de Empresa" (not as typed
// since), in the view, in B's "quotation.json" and in B's PDF. A, opened
// again, shows its own.
void TestNewJob::nextJobsProposalStartsAfresh()
{
    QFETCH(bool, watched);
    QFETCH(bool, onProposal);
    ControllerFixture f;
    f.ui().resize(1366, 708);
    f.ui().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.ui()));
    QuotationPhase *page = f.ui().page_phase3;
    CommercialProposalTab *tab = page->tab_externa;
    ProposalModel *model = tab->model;
    QVERIFY(tab->has_view());

    QVERIFY(import_job(f, job(f, QStringLiteral("ObraA"), {QStringLiteral("Melamina Blanca")}), watched));
    f.ctl().handle_quote();
    page->show_proposal();
    QVERIFY(tab->type_into_view_field(QStringLiteral("companyName"), QStringLiteral("Carpintería Núñez")));
    QVERIFY(tab->type_into_view_field(QStringLiteral("bankName_0"), QStringLiteral("Banco de la Nación")));
    QVERIFY(tab->press_view_button(QStringLiteral("saveConfiguration")));
    const QString saved_notes = model->notes();
    // Typed after the save: a fresh start does not show them.
    QVERIFY(tab->type_into_view_field(QStringLiteral("companyName"), QStringLiteral("Nombre sin guardar")));
    model->setNotes(QStringLiteral("Condiciones sin guardar"));
    model->setIncludeTax(false);

    const QStringList a_texts = {QStringLiteral("Estudio Jurídico Muñoz"), QStringLiteral("contacto@munoz.pe"),
                                 QStringLiteral("Muebles de oficina"),     QStringLiteral("Oficina principal"),
                                 QStringLiteral("Nombre sin guardar"),     QStringLiteral("Condiciones sin guardar")};
    QVERIFY(tab->type_into_view_field(QStringLiteral("clientName"), a_texts[0]));
    QVERIFY(tab->type_into_view_field(QStringLiteral("clientEmail"), a_texts[1]));
    QVERIFY(tab->type_into_view_field(QStringLiteral("projectName"), a_texts[2]));
    QVERIFY(tab->type_into_view_field(QStringLiteral("name_0"), a_texts[3]));
    QCOMPARE(model->clientName(), a_texts[0]);
    QVERIFY(pdf_from_view(f, f.env.file(QStringLiteral("a.pdf"))));
    QVERIFY(exports_test::pdf_text(f.env.file(QStringLiteral("a.pdf"))).contains(a_texts[0], Qt::CaseInsensitive));
    const QString pathA = f.env.file(QStringLiteral("a.dpro"));
    QVERIFY(saved_to(f, pathA));
    const QString numberA = model->numero();
    if (!onProposal)
        emit page->sig_go_home();

    QVERIFY(import_job(f, job(f, QStringLiteral("ObraB"), {QStringLiteral("Roble")}), watched));
    if (!onProposal) {
        f.ctl().handle_quote();
        page->show_proposal();
    }
    QCOMPARE(tab->view_field_text(QStringLiteral("clientName")).value_or(QStringLiteral("<none>")),
             (QStringLiteral("Familia Orvanes")));
    QCOMPARE(tab->view_field_text(QStringLiteral("clientEmail")).value_or(QStringLiteral("<none>")),
             (QStringLiteral("familia.orvanes@correo.pe")));
    QCOMPARE(tab->view_field_text(QStringLiteral("projectName")).value_or(QStringLiteral("<none>")),
             (QStringLiteral("Diseño e Implementación de Cocina Integral")));
    QCOMPARE(tab->view_field_text(QStringLiteral("name_0")).value_or(QStringLiteral("<none>")), (QString()));
    QCOMPARE(tab->view_field_text(QStringLiteral("companyName")).value_or(QStringLiteral("<none>")),
             (QStringLiteral("Carpintería Núñez")));
    QCOMPARE(tab->view_field_text(QStringLiteral("bankName_0")).value_or(QStringLiteral("<none>")),
             (QStringLiteral("Banco de la Nación")));
    QCOMPARE(model->area_model()->rowCount(), 1);
    QCOMPARE(model->notes(), saved_notes);
    QVERIFY(model->includeTax());
    QCOMPARE(model->numero(),
             proposal::proposal_number(proposal::today().year(), proposal::proposal_sequence(numberA).value() + 1));
    QVERIFY(f.ui().is_modified); // B is a new, unsaved job

    QVERIFY(pdf_from_view(f, f.env.file(QStringLiteral("b.pdf"))));
    const QString pathB = f.env.file(QStringLiteral("b.dpro"));
    QVERIFY(saved_to(f, pathB));
    const QString jsonB = quotation_text(pathB);
    const QString pdfB = exports_test::pdf_text(f.env.file(QStringLiteral("b.pdf")));
    // The PDF prints some names in capitals.
    QVERIFY2(pdfB.contains(QStringLiteral("Carpintería Núñez"), Qt::CaseInsensitive)
                 && pdfB.contains(QStringLiteral("Familia Orvanes"), Qt::CaseInsensitive),
             qPrintable(pdfB));
    for (const QString &text : a_texts) {
        QVERIFY2(!jsonB.contains(text, Qt::CaseInsensitive), qPrintable(text + QStringLiteral(" in ") + jsonB));
        QVERIFY2(!pdfB.contains(text, Qt::CaseInsensitive), qPrintable(text + QStringLiteral(" in ") + pdfB));
    }

    QVERIFY(opened(f, pathA));
    QCOMPARE(tab->view_field_text(QStringLiteral("clientName")).value_or(QStringLiteral("<none>")), (a_texts[0]));
    QCOMPARE(tab->view_field_text(QStringLiteral("name_0")).value_or(QStringLiteral("<none>")), (a_texts[3]));
    QCOMPARE(model->numero(), numberA);
}

void TestNewJob::newOrderFromEveryPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer"); // to "Cambios sin guardar": 0 "Sí", 1 "No", 2 "Cancelar"
    const std::pair<const char *, int> pages[] = {{"table", 0}, {"drawings", 1}, {"quotation", 2}};
    for (const auto &[name, page] : pages) {
        QTest::addRow("%s, modified, Sí", name) << page << true << 0;
        QTest::addRow("%s, modified, No", name) << page << true << 1;
        QTest::addRow("%s, modified, Cancelar", name) << page << true << 2;
        QTest::addRow("%s, saved", name) << page << false << -1;
    }
}

// "Nuevo Pedido" on any page: after the question (only for unsaved
// changes) an empty job on the table, titled "Sin Guardar", with a fresh
// proposal and nothing to save over the last file; "Cancelar" changes nothing.
void TestNewJob::newOrderFromEveryPage()
{
    QFETCH(int, page);
    QFETCH(bool, modified);
    QFETCH(int, answer);
    ControllerFixture f;
    QVERIFY(f.import_files(
        {job(f, QStringLiteral("ObraA"),
             {QStringLiteral("Melamina Blanca"), QStringLiteral("Melamina Blanca"), QStringLiteral("MDF")})}));
    ProposalModel *model = f.ui().page_phase3->tab_externa->model;
    model->setClientName(QStringLiteral("Estudio Jurídico Muñoz"));
    const QString pathA = f.env.file(QStringLiteral("a.dpro"));
    QVERIFY(saved_to(f, pathA));
    if (modified)
        emit f.ui().sig_delete_pieza(0);
    QCOMPARE(f.ui().is_modified, modified);
    if (page == 1)
        f.ctl().handle_technical_drawings();
    else if (page == 2)
        f.ctl().handle_quote();
    QCOMPARE(f.ui().current_phase(), page);
    const int pieces = f.piece_count();
    const QString title = f.ui().windowTitle();

    if (answer >= 0)
        f.prompts.message_answers << answer;
    QSignalSpy saved(&f.ctl(), &AppController::save_finished);
    QToolButton *button = sidebar_button(f.ui(), QStringLiteral("Nuevo Pedido"));
    QVERIFY(button);
    button->click();
    if (answer == 0)
        QVERIFY(f.wait_for(saved));

    QVERIFY2(f.prompts.boxes.size() == (modified ? 1 : 0), qPrintable(f.prompts.box_texts().join(u'\n')));
    if (modified)
        QCOMPARE(f.prompts.boxes.first().title, QStringLiteral("Cambios sin guardar"));
    if (answer == 2) {
        QCOMPARE(f.piece_count(), pieces);
        QCOMPARE(f.ui().current_phase(), page);
        QCOMPARE(f.ui().windowTitle(), title);
        QVERIFY(f.ui().is_modified);
        QCOMPARE(f.ctl().current_project_path.value_or(QString()), pathA);
        QCOMPARE(model->clientName(), QStringLiteral("Estudio Jurídico Muñoz"));
        return;
    }
    QCOMPARE(f.piece_count(), 0);
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.ui().current_phase(), 0);
    QCOMPARE(f.ui().windowTitle(), kBaseTitle + QStringLiteral("Sin Guardar ]"));
    QVERIFY(!f.ui().is_modified);
    QVERIFY(!f.ctl().current_project_path.has_value());
    QCOMPARE(model->clientName(), QStringLiteral("Familia Orvanes"));
    QCOMPARE(f.ui().lbl_summary->text(), QStringLiteral("Total: 0 piezas | 0 con mecanizados aplicados"));
    // What was saved: the deletion only after "Sí".
    Result<ProjectFile> fileA = ProjectFile::read(pathA);
    QVERIFY(fileA.ok());
    QCOMPARE(fileA->data_package["pieces"].size(), size_t(answer == 0 ? 2 : 3));
    // The next "Guardar" asks for a name instead of writing over A.
    f.ctl().handle_save_request(false);
    QCOMPARE(f.prompts.pickers.size(), 1);
    QCOMPARE(f.prompts.pickers.first().kind, PickerSpec::SaveFile);
}

// "Gestionar Catálogo": the price of a board without sizes is changed and
// nothing else. The board keeps its name and "—" (the report also spells it
// in lower case, so a size would have gone into its name), the estimate
// shows it priced, and the next job finds it at that price.
void TestNewJob::priceOnlyEditKeepsTheBoard()
{
    ControllerFixture f;
    QuotationPhase *page = f.ui().page_phase3;
    PriceManager &prices = f.ctl().quotation_engine().price_manager;
    const QString board = QStringLiteral("Melamina Blanca 18mm");
    QVERIFY(f.import_files(
        {job(f, QStringLiteral("ObraA"), {QStringLiteral("Melamina Blanca"), QStringLiteral("melamina blanca")})}));
    f.ctl().handle_quote(); // the fill registers both spellings, unpriced
    QVERIFY(prices.contains(board.toStdString()));
    QVERIFY(prices.contains("melamina blanca 18mm"));

    auto row_of = [&board](CatalogDialog &d) {
        for (int r = 0; r < d.table->rowCount(); ++r)
            if (d.table->item(r, 1)->text() == board)
                return r;
        return -1;
    };
    page->run_catalog = [&](CatalogDialog &d) {
        const int r = row_of(d);
        if (r < 0)
            return int(QDialog::Rejected);
        d.table->setCurrentCell(r, 0);
        d.run_form = [](InsumoFormDialog &form) {
            form.spin_precio->setValue(150.0);
            return int(QDialog::Accepted);
        };
        d.edit_row();
        d.save_and_close();
        return d.result();
    };
    page->open_catalog();
    QVERIFY2(f.prompts.boxes.isEmpty(), qPrintable(f.prompts.box_texts().join(u'\n')));
    QCOMPARE(page->last_rename_map().dump(), std::string("{}"));
    QCOMPARE(prices.get_price(board.toStdString(), -1.0), 150.0);
    QCOMPARE(estimate_line(*page->tab_interna, board), board + QStringLiteral("|150.00"));
    for (const auto &[key, value] : prices.prices().items())
        QVERIFY2(key.find("0.0 x 0.0") == std::string::npos, key.c_str());
    // Nor a size of 0 x 0 stored: the board stays one without a size.
    QVERIFY(!prices.contains("_format_l_" + board.toStdString()));
    QVERIFY(!prices.contains("_format_a_" + board.toStdString()));

    QString shown;
    page->run_catalog = [&](CatalogDialog &d) {
        const int r = row_of(d);
        if (r >= 0)
            shown = d.table->item(r, 1)->text() + QLatin1Char('|') + d.table->item(r, 2)->text() + QLatin1Char('|')
                + d.table->item(r, 3)->text();
        return int(QDialog::Rejected);
    };
    page->open_catalog();
    QCOMPARE(shown, board + QStringLiteral("|—|S/ 150.00"));

    emit page->sig_go_home();
    QVERIFY(f.import_files({job(f, QStringLiteral("ObraB"), {QStringLiteral("Melamina Blanca")})}));
    f.ctl().handle_quote();
    QCOMPARE(estimate_line(*page->tab_interna, board), board + QStringLiteral("|150.00"));
}

int main(int argc, char *argv[])
{
    // Before any Qt object, as the application itself does.
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    qputenv("QT_QUICK_BACKEND", "software");
    QApplication app(argc, argv);
    TestNewJob t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_new_job.moc"

void TestNewJob::everyProposalPrintsANumberOfItsOwn_data()
{
    QTest::addColumn<bool>("watched");
    QTest::newRow("by hand") << false;
    QTest::newRow("watched folder") << true;
}

// A's PDF; B imported and saved without a PDF; "Nuevo Pedido"; C imported and
// printed; B opened again and printed: three PDFs, three numbers. B's number
// was taken when B was saved, so C's proposal never offers it again.
void TestNewJob::everyProposalPrintsANumberOfItsOwn()
{
    QFETCH(bool, watched);
    ControllerFixture f;
    f.ui().resize(1366, 708);
    f.ui().show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.ui()));
    QuotationPhase *page = f.ui().page_phase3;
    ProposalModel *model = page->tab_externa->model;
    QVERIFY(page->tab_externa->has_view());
    auto print = [&](const char *name) {
        f.ctl().handle_quote();
        page->show_proposal();
        return pdf_from_view(f, f.env.file(QString::fromLatin1(name)));
    };
    const QString first = model->numero();

    QVERIFY(import_job(f, job(f, QStringLiteral("ObraA"), {QStringLiteral("Melamina Blanca")}), watched));
    QVERIFY(print("a.pdf"));

    QVERIFY(import_job(f, job(f, QStringLiteral("ObraB"), {QStringLiteral("Roble")}), watched));
    const QString numberB = model->numero();
    const QString pathB = f.env.file(QStringLiteral("b.dpro"));
    QVERIFY(saved_to(f, pathB));
    QVERIFY(quotation_text(pathB).contains(numberB));

    QToolButton *button = sidebar_button(f.ui(), QStringLiteral("Nuevo Pedido"));
    QVERIFY(button);
    button->click();
    QVERIFY(import_job(f, job(f, QStringLiteral("ObraC"), {QStringLiteral("MDF")}), watched));
    QVERIFY(print("c.pdf"));

    QVERIFY(opened(f, pathB));
    QCOMPARE(model->numero(), numberB);
    QVERIFY(print("b.pdf"));

    QStringList printed;
    for (const char *name : {"a.pdf", "c.pdf", "b.pdf"}) {
        const QStringList numbers = printed_numbers(f.env.file(QString::fromLatin1(name)));
        QCOMPARE(numbers.size(), 1);
        printed << numbers.first();
    }
    QCOMPARE(printed.first(), first);
    QCOMPARE(printed.last(), numberB);
    QVERIFY2(QSet<QString>(printed.begin(), printed.end()).size() == 3, qPrintable(printed.join(u' ')));
    // The next job is offered the number after the last one printed.
    if (f.ui().is_modified)
        f.prompts.message_answers << 1; // "No": discard
    button->click();
    QCOMPARE(model->numero(),
             proposal::proposal_number(proposal::today().year(), proposal::proposal_sequence(printed[1]).value() + 1));
}
