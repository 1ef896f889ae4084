// A scripted user session across a restart, for looking at the saved cost
// estimate under Xvfb (not a benchmark): the real controller and window.
//   estimate_restart save HOME SHOTDIR PROJECT   a kitchen report imported,
//       " Cotización", prices typed, a service and a labour line added, days,
//       contingencies 10 % and 5 %, a margin of 30 %, the project saved;
//   estimate_restart open HOME SHOTDIR PROJECT   the program started again on
//       the same user folder: the project opened, the quotation page entered,
//       a label edited in the table and the page entered again.
// Screenshots after each step; the lines and totals printed.
#include "app/app_controller.h"
#include "base/cutlist/despiece_engine.h"
#include "base/proposal/proposal_model.h"
#include "base/pricing/quotation_engine.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/commercial_proposal_tab.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Borrowed pointer to the ShotSeries on main's stack. main must set it before either session runs,
// because every screenshot goes through shot(), which dereferences it.
ShotSeries *g_shots = nullptr;

void shot(const QString &name, QWidget *detail = nullptr)
{
    g_shots->take(name, detail);
}

// Writes the report with one piece per line and '~' between fields. Material and thickness matter
// beyond this function: "MDF Crudo" and "5.5" come back as the picker key "MDF Crudo 5.5mm" in
// save_session, so a renamed material here leaves its line without a typed price there.
void write_job(const QString &folder)
{
    const char *lines[] = {
        "~Cocina~Lateral~Melamina Blanca~18~4~720~560~1~PVC Blanco,0.45~~PVC Blanco,0.45~~Obra",
        "~Cocina~Base~Melamina Blanca~18~2~800~560~1~PVC Blanco,0.45~~~~Obra",
        "~Cocina~Estante~Melamina Blanca~18~4~764~540~1~PVC Blanco,0.45~~~~Obra",
        "~Cocina~Fondo~MDF Crudo~5.5~2~796~716~0~~~~~Obra",
        "~Cocina~Puerta~Melamina Roble~18~2~716~396~1~ABS Roble,2~ABS Roble,2~ABS Roble,2~ABS Roble,2~Obra",
    };
    QByteArray report;
    for (const char *l : lines)
        report += QByteArray(l) + "\n";
    write_file(folder + QStringLiteral("/reporte general zq.txt"), report);
}

// Enters a value through key events instead of a setter, so the box runs the same editing path as
// for a user.
void type_into(QWidget *box, const QString &text)
{
    // A widget receives keyboard focus only while its window is the active one, so the window is
    // activated before setFocus().
    QApplication::setActiveWindow(box->window());
    box->setFocus();
    // Selects the old content so that the typed keys replace it instead of being inserted into it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    // Tab moves the focus away, which is what makes Qt's input boxes finish the edit; without it
    // the last value could stay uncommitted.
    QTest::keyClick(box, Qt::Key_Tab);
}

void scroll_to(InternalCostsTab *tab, double fraction)
{
    QScrollBar *bar = tab->findChild<QScrollArea *>()->verticalScrollBar();
    // The fraction runs from 0.0 (top) to 1.0 (bottom) and the result is cut to a whole step: a
    // maximum of 801 at 0.5 gives 400.
    bar->setValue(int(bar->maximum() * fraction));
}

// The cells of a row are widgets of different kinds, so the text is found by trying each type in
// turn. A null widget fails every cast and gives an empty string, as does any other kind.
QString cell_text(QWidget *w)
{
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    // The abstract base covers integer and decimal boxes alike; its text() includes any prefix or
    // suffix shown.
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return s->text();
    return QString();
}

// Prints what the widgets display, not the stored values, so the output of the save run can be
// compared line by line with that of the open run.
void print_estimate(const char *label, InternalCostsTab *tab, AppController &c)
{
    std::printf("== %s\n", label);
    for (GridTableSection *s : {tab->section_a, tab->section_b, tab->section_c}) {
        for (const RowPtr &r : s->rows_data)
            std::printf("  %s | %s | %s | %s | %s\n", qPrintable(cell_text(r->desc)), qPrintable(cell_text(r->cant)),
                        qPrintable(cell_text(r->und)), qPrintable(cell_text(r->p_unit)), qPrintable(cell_text(r->sub)));
        std::printf("  contingency %s\n", qPrintable(s->spin_imprev->text()));
    }
    const ProposalModel *proposal = c.ui()->page_phase3->tab_externa->model;
    // The row count is checked first because rows()[0] needs at least one area; with none, "-" is
    // printed. The string made by dump() lives until the printf call ends, so its c_str() stays
    // valid here.
    std::printf("  margin %s\n  %s\n  proposal first area %s\n  modified %d\n", qPrintable(tab->spin_utilidad->text()),
                qPrintable(tab->lbl_master_total->text()),
                proposal->area_model()->rowCount() ? proposal->area_model()->rows()[0]["investment"].dump().c_str()
                                                   : "-",
                int(c.ui()->is_modified));
}

// Leaves the page on tab 0, the estimate, scrolled to the bottom. Callers rely on that tab being
// in front when they go on.
void show_pages(QuotationPhase *page, InternalCostsTab *tab, const QString &name)
{
    scroll_to(tab, 0.0);
    shot(name + QStringLiteral("_top"), tab);
    scroll_to(tab, 1.0);
    shot(name + QStringLiteral("_bottom"), tab);
    page->tabs->setCurrentIndex(1);
    shot(name + QStringLiteral("_proposal"));
    page->tabs->setCurrentIndex(0);
}

void save_session(AppController &c, const QString &home, const QString &project)
{
    const QString job = home + QStringLiteral("/job");
    QDir().mkpath(job);
    write_job(job);
    emit c.ui()->sig_load_files({job + QStringLiteral("/reporte general zq.txt")});
    // The import finishes through the event loop, so this polls for the first piece, for at most
    // 200 rounds of settle(50). The quotation page is entered afterwards because its lines come
    // from those pieces.
    for (int i = 0; i < 200 && c.engine().processed_data.empty(); ++i)
        settle(50);
    c.ui()->btn_quotation->click();
    QuotationPhase *page = c.ui()->page_phase3;
    InternalCostsTab *tab = page->tab_interna;
    for (const RowPtr &row : tab->section_a->rows_data) {
        // Lines without a picker get an empty key, match no branch and keep their price. "98,5"
        // has a decimal comma while the others have a point, so both spellings are typed; the
        // "Enchape" prefix gives every band the same 1.35.
        const QString key = row->picker() ? row->picker()->currentData().toString() : QString();
        if (key == QLatin1String("Melamina Blanca 18mm"))
            type_into(row->p_unit, QStringLiteral("189.9"));
        else if (key == QLatin1String("Melamina Roble 18mm"))
            type_into(row->p_unit, QStringLiteral("245.5"));
        else if (key == QLatin1String("MDF Crudo 5.5mm"))
            type_into(row->p_unit, QStringLiteral("98,5"));
        else if (key.startsWith(QLatin1String("Enchape")))
            type_into(row->p_unit, QStringLiteral("1.35"));
    }
    type_into(tab->section_b->rows_data[0]->p_unit, QStringLiteral("80"));
    // Takes the place of a user in the supply form: it fills the fields and returns Accepted at
    // once. It has to be set before the add button is clicked.
    tab->run_form = [](InsumoFormDialog &form) {
        form.show();
        QApplication::setActiveWindow(&form);
        // The description goes to whichever widget has the focus when the form opens, so this also
        // shows where the form puts the cursor. focusWidget() is null without an active window,
        // hence the activation above.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Flete de reparto"));
        form.spin_precio->setValue(120.0);
        shot(QStringLiteral("form_service"), &form);
        form.hide();
        return int(QDialog::Accepted);
    };
    tab->section_b->add_button()->click();
    // Replaces the service handler before the labour section's button is clicked; otherwise "Flete
    // de reparto" would be entered a second time. This form is filled without being shown.
    tab->run_form = [](InsumoFormDialog &form) {
        form.txt_desc->setText(QStringLiteral("Oficial Armador"));
        form.spin_precio->setValue(90.0);
        return int(QDialog::Accepted);
    };
    tab->section_c->add_button()->click();
    const RowPtr armado = tab->section_c->rows_data[0];
    type_into(armado->p_unit, QStringLiteral("150"));
    type_into(armado->und, QStringLiteral("3"));
    // Read after the click, so that the last line is the one just added; the first line was there
    // before.
    const RowPtr oficial = tab->section_c->rows_data.back();
    type_into(oficial->cant, QStringLiteral("2"));
    type_into(oficial->und, QStringLiteral("2.5"));
    type_into(tab->section_a->spin_imprev, QStringLiteral("10"));
    type_into(tab->section_b->spin_imprev, QStringLiteral("5"));
    type_into(tab->spin_utilidad, QStringLiteral("30"));
    show_pages(page, tab, QStringLiteral("worked"));
    print_estimate("before the save", tab, c);
    // The spy is connected before the save starts, so that a signal sent early is still counted.
    QSignalSpy saved(&c, &AppController::save_finished);
    c.handle_save_project(project);
    saved.wait(10000);
    // Prints -1 when no signal came within the wait, otherwise 1 or 0 from the signal's first
    // argument.
    std::printf("SAVED %d modified %d\n", saved.isEmpty() ? -1 : int(saved.first().first().toBool()),
                int(c.ui()->is_modified));
}

// Prints the estimate twice, once as loaded and once after a piece's label has changed, to show
// whether typed prices and added lines outlast both.
void open_session(AppController &c, const QString &project)
{
    QSignalSpy opened(&c, &AppController::project_load_finished);
    c.handle_load_project(project);
    opened.wait(10000);
    shot(QStringLiteral("opened_table"));
    c.ui()->btn_quotation->click();
    QuotationPhase *page = c.ui()->page_phase3;
    InternalCostsTab *tab = page->tab_interna;
    show_pages(page, tab, QStringLiteral("reopened"));
    print_estimate("after the restart and open", tab, c);

    emit page->sig_go_home();
    // Works on a separate Json of the first piece and changes just its label, so material, size
    // and quantity go back as they were and any change in the estimate comes from the label edit.
    Json edited = c.engine().processed_data[0]->to_dict(false);
    edited["etiq"] = "Lateral izquierdo";
    emit c.ui()->sig_update_pieza(0, edited);
    shot(QStringLiteral("label_edited"));
    c.ui()->btn_quotation->click();
    show_pages(page, tab, QStringLiteral("after_label"));
    print_estimate("after a label edit", tab, c);
}

} // namespace

int main(int argc, char **argv)
{
    // The count is tested first, so argv[1] is not read when it is absent. An unknown mode ends
    // here, before any folder is made.
    if (argc < 5 || (qstrcmp(argv[1], "save") != 0 && qstrcmp(argv[1], "open") != 0)) {
        std::fprintf(stderr, "estimate_restart save|open HOME SHOTDIR PROJECT\n");
        return 2;
    }
    const QString home = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(home);
    // Set before the application and the session exist, so that paths looked up from these
    // variables fall under HOME. Both runs need the same HOME to share the user folder.
    qputenv("LOCALAPPDATA", home.toUtf8());
    qputenv("HOME", home.toUtf8());
    QApplication app(argc, argv);
    const QString mode = QString::fromLatin1(argv[1]);
    ShotSeries series(QString::fromLocal8Bit(argv[3]), mode);
    g_shots = &series;
    apply_session_appearance(app);

    // Declared before the session, so it is destroyed after it.
    PrintingPrompts prompts;
    const std::unique_ptr<AppController> session = start_session(prompts);
    AppController &c = *session;
    const QString project = QString::fromLocal8Bit(argv[4]);
    if (mode == QLatin1String("save"))
        save_session(c, home, project);
    else
        open_session(c, project);
    c.shutdown();
    return 0;
}
