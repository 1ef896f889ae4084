// A scripted user session for looking at the internal cost estimate under
// Xvfb (not a benchmark): the real controller and window at the density tier
// of the screen; a kitchen report with hinge drillings and drawers imported,
// " Cotización", prices and quantities typed into lines, contingencies and
// profit, a board and a service added through the supply form, the catalogue
// opened and closed, back to the table and in again, the estimate saved as a
// module, the proposal tab. Screenshots after each step; the two stores
// printed at the end.
//   cost_session SHOTDIR
#include "app/app_controller.h"
#include "base/pricing/quotation_engine.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "base/proposal/proposal_model.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/commercial_proposal_tab.h"
#include "gui/quotation/decimal_spin_box.h"
#include "gui/quotation/grid_table_section.h"
#include "gui/quotation/internal_costs_tab.h"
#include "gui/quotation/no_scroll_inputs.h"
#include "gui/quotation/quotation_phase.h"
#include "support/session_support.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

class AskingPrompts : public PrintingPrompts
{
public:
    std::optional<QString> text_line(QWidget *, const QString &title, const QString &label, const QString &) override
    {
        std::printf("ASK [%s] %s -> \"  Cocina Modelo A  \"\n", qPrintable(title), qPrintable(label));
        return QStringLiteral("  Cocina Modelo A  ");
    }
};

ShotSeries *g_shots = nullptr;

void shot(const QString &name, QWidget *detail = nullptr)
{
    g_shots->take(name, detail);
}

// A kitchen: carcass sides, shelves, backs, two doors with two hinge cups
// each, drawer sides (slides), edge bands on the visible edges.
void write_job(const QString &folder)
{
    const char *lines[] = {
        "~Cocina~Lateral~Melamina Blanca~18~4~720~560~1~PVC Blanco,0.45~~PVC Blanco,0.45~~Obra",
        "~Cocina~Base~Melamina Blanca~18~2~800~560~1~PVC Blanco,0.45~~~~Obra",
        "~Cocina~Estante~Melamina Blanca~18~4~764~540~1~PVC Blanco,0.45~~~~Obra",
        "~Cocina~Fondo~MDF Crudo~5.5~2~796~716~0~~~~~Obra",
        "puerta_izq~Cocina~Puerta~Melamina Roble~18~1~716~396~1~ABS Roble,2~ABS Roble,2~ABS Roble,2~ABS Roble,2~Obra",
        "puerta_der~Cocina~Puerta~Melamina Roble~18~1~716~396~1~ABS Roble,2~ABS Roble,2~ABS Roble,2~ABS Roble,2~Obra",
        "~Cajon~Lateral cajon~Melamina Blanca~18~4~450~150~1~PVC Blanco,0.45~~~~Obra",
        "~Cajon~Frente cajon~Melamina Roble~18~2~796~180~1~ABS Roble,2~ABS Roble,2~ABS Roble,2~ABS Roble,2~Obra",
    };
    QByteArray report;
    for (const char *l : lines)
        report += QByteArray(l) + "\n";
    write_file(folder + QStringLiteral("/reporte general zq.txt"), report);
    const QByteArray cix = "BEGIN MAINDATA\n\tLPX=716\n\tLPY=396\nEND MAINDATA\n\n"
                           "BEGIN MACRO\n\tNAME=BG\n\tPARAM,NAME=LAY,VALUE=\"Taladro\"\n\tPARAM,NAME=X,VALUE=100\n"
                           "\tPARAM,NAME=Y,VALUE=22\n\tPARAM,NAME=DP,VALUE=13\n\tPARAM,NAME=DIA,VALUE=35\nEND MACRO\n\n"
                           "BEGIN MACRO\n\tNAME=BG\n\tPARAM,NAME=LAY,VALUE=\"Taladro\"\n\tPARAM,NAME=X,VALUE=616\n"
                           "\tPARAM,NAME=Y,VALUE=22\n\tPARAM,NAME=DP,VALUE=13\n\tPARAM,NAME=DIA,VALUE=35\nEND MACRO\n";
    write_file(folder + QStringLiteral("/puerta_izq.cix"), cix);
    write_file(folder + QStringLiteral("/puerta_der.cix"), cix);
}

// A catalogue the workshop already keeps: boards with prices and formats,
// bands, a hinge price; the rest of the job's supplies are new to it.
void write_store(const QString &folder)
{
    write_file(folder + QStringLiteral("/prices_db.json"), R"({
    "Melamina Blanca 18mm": 189.9,
    "_type_Melamina Blanca 18mm": "Tablero",
    "_format_l_Melamina Blanca 18mm": 2.44,
    "_format_a_Melamina Blanca 18mm": 2.14,
    "Melamina Roble 18mm": 245.5,
    "_type_Melamina Roble 18mm": "Tablero",
    "_format_l_Melamina Roble 18mm": 2.75,
    "_format_a_Melamina Roble 18mm": 1.83,
    "Melamina Gris Grafito 18mm": 231.0,
    "_type_Melamina Gris Grafito 18mm": "Tablero",
    "_format_l_Melamina Gris Grafito 18mm": "2,44",
    "_format_a_Melamina Gris Grafito 18mm": "2,14",
    "Enchape PVC Blanco": 1.35,
    "_type_Enchape PVC Blanco": "Enchape",
    "_format_l_Enchape PVC Blanco": 22,
    "_format_a_Enchape PVC Blanco": 0.45,
    "Bisagra Estándar": 4.2,
    "_type_Bisagra Estándar": "Accesorio",
    "_format_sub_Bisagra Estándar": "unidad",
    "Movilidad o Transporte": 80.0,
    "Ensamblaje / Armado": 150.0,
    "_type_Ensamblaje / Armado": "Servicio/Otro",
    "_global_margen": 30
}
)");
}

void type_into(QWidget *box, const QString &text)
{
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

void scroll_to(InternalCostsTab *tab, double fraction)
{
    QScrollBar *bar = tab->findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(int(bar->maximum() * fraction));
}

void print_file(const QString &label, const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    std::printf("%s\n%s\n", qPrintable(label), f.readAll().constData());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "cost_session SHOTDIR\n");
        return 2;
    }
    SessionStart start(argc, argv, QString::fromLocal8Bit(argv[1]));
    const ShotUserFolders &folders = start.folders;
    g_shots = &start.shots;
    const QString user = folders.user_folder();
    write_store(user);
    const QString job = folders.home() + QStringLiteral("/job");
    QDir().mkpath(job);
    write_job(job);

    AskingPrompts prompts;
    const std::unique_ptr<AppController> session = start_session(prompts);
    AppController &c = *session;
    emit c.ui()->sig_load_files({job + QStringLiteral("/reporte general zq.txt")});
    for (int i = 0; i < 200 && c.engine().processed_data.empty(); ++i)
        settle(50);
    shot(QStringLiteral("imported"));

    c.ui()->btn_quotation->click();
    QuotationPhase *page = c.ui()->page_phase3;
    InternalCostsTab *tab = page->tab_interna;
    shot(QStringLiteral("cost_tab"), tab);

    // Prices and quantities typed as the user does: the MDF back gets a
    // price (written to the store on leaving the box), one band a metre
    // count with a decimal comma, the installation a price and two days.
    for (const RowPtr &row : tab->section_a->rows_data) {
        const QString key = row->picker() ? row->picker()->currentData().toString() : QString();
        if (key == QLatin1String("MDF Crudo 5.5mm"))
            type_into(row->p_unit, QStringLiteral("98,5"));
        if (key == QLatin1String("Enchape ABS Roble"))
            type_into(row->p_unit, QStringLiteral("2.8"));
        if (key == QStringLiteral("Corredera Telescópica 450mm (Par)"))
            type_into(row->p_unit, QStringLiteral("38"));
    }
    const RowPtr install = tab->section_c->rows_data.back();
    type_into(install->p_unit, QStringLiteral("200"));
    type_into(install->und, QStringLiteral("2"));
    type_into(tab->section_a->spin_imprev, QStringLiteral("10"));
    type_into(tab->section_c->spin_imprev, QStringLiteral("5"));
    type_into(tab->spin_utilidad, QStringLiteral("30"));
    shot(QStringLiteral("priced_top"), tab);
    scroll_to(tab, 1.0);
    shot(QStringLiteral("priced_bottom"), tab);
    scroll_to(tab, 0.0);

    // Picking another board for the doors: its format gives other sheets.
    for (const RowPtr &row : tab->section_a->rows_data) {
        if (row->picker() && row->picker()->currentData().toString() == QLatin1String("Melamina Roble 18mm")) {
            row->picker()->showPopup();
            shot(QStringLiteral("picker_open"));
            row->picker()->hidePopup();
            row->picker()->setCurrentIndex(row->picker()->findData(QStringLiteral("Melamina Gris Grafito 18mm")));
        }
    }
    shot(QStringLiteral("board_picked"), tab);

    tab->run_form = [](InsumoFormDialog &form) {
        form.show();
        form.combo_categoria->setCurrentText(QStringLiteral("Tablero"));
        form.txt_desc->setText(QStringLiteral("Melamina Blanca 18mm"));
        form.spin_largo_t->setValue(2.75);
        form.spin_ancho_t->setValue(1.83);
        form.spin_precio->setValue(205.0);
        shot(QStringLiteral("form_board"), &form);
        form.hide();
        return int(QDialog::Accepted);
    };
    tab->section_a->add_button()->click();
    tab->run_form = [](InsumoFormDialog &form) {
        form.show();
        form.txt_desc->setText(QStringLiteral("Flete de reparto"));
        form.spin_precio->setValue(120.0);
        shot(QStringLiteral("form_service"), &form);
        form.hide();
        return int(QDialog::Accepted);
    };
    tab->section_b->add_button()->click();
    shot(QStringLiteral("added"), tab);

    page->run_catalog = [](CatalogDialog &d) {
        d.show();
        shot(QStringLiteral("catalogue"), &d);
        d.reject();
        return d.result();
    };
    page->btn_catalog->click();
    shot(QStringLiteral("after_catalogue"), tab);

    emit page->sig_go_home();
    shot(QStringLiteral("back_home"));
    c.ui()->btn_quotation->click();
    shot(QStringLiteral("returned"), tab);

    scroll_to(tab, 1.0);
    tab->btn_save_budget->click();
    shot(QStringLiteral("saved"), tab);

    page->tabs->setCurrentIndex(1); // the proposal's first area holds the cost
    shot(QStringLiteral("proposal"));
    page->tabs->setCurrentIndex(0);

    std::printf("COST %s\n", qPrintable(tab->lbl_master_total->text()));
    std::printf("MODIFIED %d\n", int(c.ui()->is_modified));

    // The project saved, a new one started, the project opened again: the
    // file holds the proposal's amount and the estimate's lines.
    ProposalModel *proposal = page->tab_externa->model;
    auto first_amount = [proposal] {
        return QString::fromStdString(proposal->area_model()->rows()[0]["investment"].dump());
    };
    const QString project = folders.home() + QStringLiteral("/cocina.dpro");
    QSignalSpy saved(&c, &AppController::save_finished);
    c.handle_save_project(project);
    saved.wait(10000);
    std::printf("PROPOSAL AMOUNT SAVED %s\n", qPrintable(first_amount()));
    emit page->sig_go_home();
    c.handle_new_project(true);
    c.ui()->btn_quotation->click(); // the estimate of no pieces
    emit page->sig_go_home();
    QSignalSpy opened(&c, &AppController::project_load_finished);
    c.handle_load_project(project);
    opened.wait(10000);
    c.ui()->btn_quotation->click();
    shot(QStringLiteral("reopened_estimate"), tab);
    page->tabs->setCurrentIndex(1);
    shot(QStringLiteral("reopened_proposal"));
    page->tabs->setCurrentIndex(0);
    std::printf("REOPENED COST %s\n", qPrintable(tab->lbl_master_total->text()));
    std::printf("REOPENED PROPOSAL AMOUNT %s MODIFIED %d\n", qPrintable(first_amount()), int(c.ui()->is_modified));

    // A supply named like a reserved key is refused with the catalogue's warning.
    tab->run_form = [](InsumoFormDialog &form) {
        form.txt_desc->setText(QStringLiteral("_type_Melamina Blanca 18mm"));
        form.spin_precio->setValue(5.0);
        return int(QDialog::Accepted);
    };
    tab->section_b->add_button()->click();

    // The doors' board deleted in the catalogue: its lines keep their item
    // and price and take the default sheet.
    page->run_catalog = [](CatalogDialog &d) {
        for (const char *key : {"Melamina Roble 18mm", "_type_Melamina Roble 18mm", "_format_l_Melamina Roble 18mm",
                                "_format_a_Melamina Roble 18mm"})
            d.price_manager->erase(key);
        return int(QDialog::Accepted);
    };
    page->btn_catalog->click();
    scroll_to(tab, 0.0);
    shot(QStringLiteral("board_deleted"), tab);
    for (const RowPtr &row : tab->section_a->rows_data)
        if (row->picker() && row->picker()->currentData().toString() == QLatin1String("Melamina Roble 18mm"))
            std::printf("DELETED BOARD LINE %s x %s = %s\n", qPrintable(row->cant->text()),
                        qPrintable(row->p_unit->text()), qPrintable(row->sub->text()));
    std::printf("PROPOSAL AMOUNT AFTER CATALOGUE %s MODIFIED %d\n", qPrintable(first_amount()),
                int(c.ui()->is_modified));
    print_file(QStringLiteral("PRICES"), user + QStringLiteral("/prices_db.json"));
    print_file(QStringLiteral("MODULES"), user + QStringLiteral("/saved_modules.json"));
    c.shutdown();
    return 0;
}
