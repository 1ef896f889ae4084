// Scripted user sessions with the piece editor and the edge-band catalogue, for
// looking at them under Xvfb (not a benchmark, not run by CI).
//   drive_editor walk <shotdir>           a new piece through the real program, then the catalogue
//   drive_editor tiers <shotdir> <height> the editor on three pieces and the dialog with ten codes
// Every box's text is printed; screenshots go to <shotdir>.
#include "app/app_appearance.h"
#include "app/app_controller.h"
#include "base/cutlist/despiece_engine.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/editor/edge_manager_ui.h"
#include "gui/editor/interactive_piece_view.h"
#include "gui/editor/piece_editor_drawer.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/mainwindow/zq_table.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResource>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

// Plays scripted sessions on real windows with simulated mouse and key input, and prints what the
// widgets hold so that the output can be read beside the screenshots. One session drives the whole
// program through its controller: it adds a piece, reopens it, renames its code in the catalogue
// and prints the row again. The other fills a main window by hand and captures it for one screen
// height. Both pass in prompts that print their text and answer at once, so no message box can
// block the script. main must set the screenshot folder before either session starts.
class PrintingPrompts : public Prompts
{
public:
    int message(QWidget *, const MessageSpec &spec) override
    {
        // Line breaks become " / " so that each box stays on one line of output.
        std::printf("BOX [%s] %s\n", qPrintable(spec.title),
                    qPrintable(QString(spec.text).replace(QLatin1Char('\n'), QStringLiteral(" / "))));
        // A box without buttons of its own is answered with Ok, any other with 0.
        return spec.buttons.isEmpty() ? int(QMessageBox::Ok) : 0;
    }
    QStringList pick(QWidget *, const PickerSpec &) override { return {}; }
};

QString shot_dir;

void shot(QWidget *w, const QString &name)
{
    // Runs the event loop for a moment, so pending layout and painting are done before the widget
    // is grabbed.
    QTest::qWait(120);
    grab_widget(*w, shot_dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    std::printf("SHOT %s\n", qPrintable(name));
}

// Clears the old content first, then sends one key event per character, so the field reacts as it
// does to a user. An empty text just leaves it cleared.
void type_into(QLineEdit *input, const QString &text)
{
    input->setFocus();
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

// Presses the preview where scene point `p` (mm) is on screen.
void click_scene(InteractivePieceView *view, QPointF p)
{
    // Uses the view's transform of this moment, so the sizes must be typed before the click: x =
    // 450 lies on the right edge only while the piece is 450 wide.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->mapFromScene(p));
}

// A real double click: press, release, press, double-click event, release.
void double_click(QWidget *viewport, QPoint at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
}

void print_row(const MainWindow &w, int row)
{
    QStringList cells;
    // Column 0 is left out. A cell without an item prints as empty, so the later columns keep
    // their places.
    for (int c = 1; c < w.table->columnCount(); ++c)
        cells << (w.table->item(row, c) ? w.table->item(row, c)->text() : QString());
    std::printf("ROW %d: %s\n", row, qPrintable(cells.join(QStringLiteral(" | "))));
}

void print_editor(const PieceEditorDrawer &e)
{
    // Mixes the text of the input fields with the drawer's own Json state, so a field that
    // disagrees with the state behind it shows up.
    std::printf("EDITOR title=%s l=%s a=%s cantos=%s mats=%s bisagra=%s count=%s ranura=%s\n",
                qPrintable(e.lbl_title->text()), qPrintable(e.inp_largo->text()), qPrintable(e.inp_ancho->text()),
                e.cantos.dump().c_str(), e.canto_mats.dump().c_str(), e.bisagra.dump().c_str(),
                qPrintable(e.inp_bis_cant->text()), e.ranura.dump().c_str());
}

// Runs `act` on the modal dialog once it is up.
void on_modal(const std::function<void(EdgeManagerUI *)> &act)
{
    // Call this before the click that opens the dialog: that click does not return until the
    // dialog closes, and the timer fires inside the dialog's own event loop. `act` is captured by
    // value because on_modal has returned by then. It has to close the dialog, or the session
    // stops there.
    QTimer::singleShot(400, [act] {
        auto *dialog = qobject_cast<EdgeManagerUI *>(QApplication::activeModalWidget());
        if (!dialog) {
            std::printf("NO DIALOG\n");
            return;
        }
        act(dialog);
    });
}

// Exact match on the first column, first hit wins, -1 if no row has the code. The lambdas in
// walk() use the result directly, so they rely on the code being listed.
int row_of_code(EdgeManagerUI *d, const QString &code)
{
    for (int r = 0; r < d->table->rowCount(); ++r) {
        if (d->table->item(r, 0) && d->table->item(r, 0)->text() == code)
            return r;
    }
    return -1;
}

int walk()
{
    // Declared before the controller, which gets its address through the options, so it is
    // destroyed after it.
    PrintingPrompts prompts;
    AppController::Options options;
    options.prompts = &prompts;
    options.start_watch = false;
    AppController c(options);
    c.wire();
    MainWindow *w = c.ui();
    w->resize(1600, 900);
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    PieceEditorDrawer *e = w->editor_drawer;

    QTest::mouseClick(w->btn_add, Qt::LeftButton);
    QTest::qWait(450);
    type_into(e->inp_largo, QStringLiteral("1800"));
    type_into(e->inp_ancho, QStringLiteral("450"));
    // The tool button pressed last decides what a press on the preview does: here it sets the
    // hinge side, further down it puts the band on an edge.
    QTest::mouseClick(e->btn_t_bisagra, Qt::LeftButton);
    click_scene(e->viewer, {450, 900}); // right side: L1
    // No count was typed, so this prints the one the editor chose itself.
    std::printf("HINGES %s\n", qPrintable(e->inp_bis_cant->text()));
    QTest::mouseClick(e->btn_t_canto, Qt::LeftButton);
    // The material is entered before the edge is pressed, since the press applies the current one.
    type_into(e->cb_canto_mat->lineEdit(), QStringLiteral("PVC-1"));
    click_scene(e->viewer, {0, 900}); // left side: L2
    print_editor(*e);
    shot(w, QStringLiteral("walk_1_new_piece"));
    QTest::mouseClick(e->btn_save, Qt::LeftButton);
    QTest::qWait(400);
    print_row(*w, 0);
    shot(w, QStringLiteral("walk_2_saved"));

    // In viewport coordinates, as double_click needs. The same rectangle serves again at the end,
    // so row 0 must not move in between.
    const QRect cell = w->table->visualRect(w->table->model()->index(0, 3));
    double_click(w->table->viewport(), cell.center());
    QTest::qWait(450);
    print_editor(*e);
    shot(w, QStringLiteral("walk_3_reopened"));
    QTest::mouseClick(e->btn_cancel, Qt::LeftButton);
    QTest::qWait(400);

    QTest::mouseClick(w->btn_config, Qt::LeftButton);
    QTest::qWait(450);
    on_modal([](EdgeManagerUI *d) {
        shot(d, QStringLiteral("walk_4_catalogue"));
        const int r = row_of_code(d, QStringLiteral("PVC-1"));
        // From here on PVC-1 is no longer in the table, so the thickness is set through the saved
        // row number and not by a second search.
        d->table->item(r, 0)->setText(QStringLiteral("PVC-2"));
        d->table->item(r, 1)->setText(QStringLiteral("2"));
        shot(d, QStringLiteral("walk_5_renamed"));
        QTest::mouseClick(d->btn_save, Qt::LeftButton);
    });
    QTest::mouseClick(w->left_drawer->btn_edge_manager, Qt::LeftButton);
    QTest::qWait(300);
    // The click above returned only after the dialog closed, so this row shows whether the rename
    // reached the piece.
    print_row(*w, 0);
    std::printf("CATALOGUE %s\n", w->project_config["enchapes_config"].dump().c_str());
    shot(w, QStringLiteral("walk_6_after_rename"));

    on_modal([](EdgeManagerUI *d) {
        // A decimal comma, to see how saving treats it: the line printed next gives 1 if the
        // dialog stayed open and 0 if it closed.
        d->table->item(row_of_code(d, QStringLiteral("PVC-2")), 1)->setText(QStringLiteral("1,5"));
        QTest::mouseClick(d->btn_save, Qt::LeftButton);
        std::printf("DIALOG STILL OPEN %d\n", int(d->isVisible()));
        // Closes a dialog that the save left open; otherwise the click that opened it would not
        // return.
        QTest::mouseClick(d->btn_cancel, Qt::LeftButton);
    });
    QTest::mouseClick(w->left_drawer->btn_edge_manager, Qt::LeftButton);
    // To be compared with the catalogue printed earlier, to see whether the second visit changed
    // it.
    std::printf("CATALOGUE %s\n", w->project_config["enchapes_config"].dump().c_str());

    double_click(w->table->viewport(), cell.center());
    QTest::qWait(450);
    print_editor(*e);
    shot(w, QStringLiteral("walk_7_reopened_after_rename"));
    c.shutdown();
    return 0;
}

// Values go in column order and empty strings hold their places. The three rows in tiers() have 19
// values each, with the hinge side and count 12th and 13th and the groove 14th to 17th.
QStringList row(std::initializer_list<const char *> values)
{
    QStringList r;
    for (const char *v : values)
        r << QString::fromUtf8(v);
    return r;
}

int tiers(int height)
{
    PrintingPrompts prompts;
    MainWindow w(&prompts);
    w.project_config["enchapes_config"] = Json::object();
    const char *codes[] = {"PVC-1",       "PVC-2",       "PVC Blanco 0.45", "ABS Roble 2mm", "ABS Grafito 1mm",
                           "Canto Nogal", "Canto Negro", "Melamina 19",     "Aluminio",      "Canto Genérico"};
    const char *colors[] = {"#EF4444", "#F97316", "#F5F5F5", "#84CC16", "#22C55E",
                            "#14B8A6", "#111111", "#3B82F6", "#D1D5DB", "#94A3B8"};
    const double thick[] = {1.0, 2.0, 0.45, 2.0, 1.0, 1.0, 0.45, 1.0, 0.8, 1.0};
    // One index runs through the three arrays, so they must keep ten entries in the same order.
    for (int i = 0; i < 10; ++i)
        w.project_config["enchapes_config"][codes[i]] = Json{{"espesor_real", thick[i]}, {"color", colors[i]}};
    // Replaces 2.0 by a Json integer, so the catalogue mixes both number types.
    w.project_config["enchapes_config"]["ABS Roble 2mm"]["espesor_real"] = 2;
    // 1080 gives 1920, 768 gives 1366, and anything below 768 gives 1280.
    const int width = height >= 900 ? 1920 : (height >= 768 ? 1366 : 1280);
    w.resize(width, height);
    w.show();
    (void)QTest::qWaitForWindowExposed(&w);
    const QStringList edges = {QStringLiteral("ABS Roble 2mm"), QStringLiteral("PVC-1"), QStringLiteral("PVC-2")};
    const QStringList mats = {QStringLiteral("Melamina Blanca 18mm"), QStringLiteral("Fondo Blanco 3mm")};
    const QString tag = QString::number(height);

    // The drawer is filled from the values passed here; the window's table has no such row.
    w.editor_drawer->open_drawer(
        0,
        row({"Melamina Blanca 18mm", "2", "2800", "2070", "2796", "2068", "LARGO", "ABS Roble 2mm", "PVC-1", "PVC-2",
             "PVC-2", "", "", "", "", "", "", "", "Tablero entero"}),
        mats, edges);
    QTest::qWait(450);
    shot(&w, QStringLiteral("tier_") + tag + QStringLiteral("_board"));

    w.editor_drawer->open_drawer(
        1,
        row({"Melamina Blanca 18mm", "1", "1800", "450", "1800", "448", "LARGO", "PVC-2", "", "PVC-1", "PVC-1", "L2",
             "4", "", "", "", "", "[MEC-03] Bisagrado", "Puerta Alacena"}),
        mats, edges);
    // Brings up the hinge tool, so that the shot shows the door's L2 side and its 4 hinges.
    w.editor_drawer->btn_t_bisagra->click();
    shot(&w, QStringLiteral("tier_") + tag + QStringLiteral("_door"));

    w.editor_drawer->open_drawer(2,
                                 row({"Fondo Blanco 3mm", "1", "720", "580", "720", "580", "", "", "", "", "", "", "",
                                      "A2", "18", "8", "4", "", "Fondo Bajo 60"}),
                                 mats, edges);
    w.editor_drawer->btn_t_ranura->click();
    shot(&w, QStringLiteral("tier_") + tag + QStringLiteral("_back"));
    shot(w.editor_drawer, QStringLiteral("tier_") + tag + QStringLiteral("_back_drawer"));

    // On the stack and declared after its parent window, so it is destroyed first; the other way
    // round the parent would delete it. It is shown without blocking, so the function can go on to
    // measure it.
    EdgeManagerUI dialog(w.project_config, EdgeManagerUI::SaveCallback(), &w, nullptr, &prompts);
    dialog.show();
    (void)QTest::qWaitForWindowExposed(&dialog);
    std::printf("DIALOG minimum %dx%d size %dx%d\n", dialog.minimumWidth(), dialog.minimumHeight(), dialog.width(),
                dialog.height());
    shot(&dialog, QStringLiteral("tier_") + tag + QStringLiteral("_dialog"));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: drive_editor walk|tiers <shotdir> [height]\n");
        return 2;
    }
    const ShotUserFolders folders;
    QApplication app(argc, argv);
    load_app_resources();
    shot_dir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(shot_dir);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number gives 0.
    const int height = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1080;
    // The shared metrics are set before any window is built. A walk uses 1080 whatever height is
    // given.
    METRICS.calibrate_to_screen(mode == QLatin1String("walk") ? 1080 : height);
    apply_application_appearance(app);
    // Any mode other than "walk" runs tiers().
    return mode == QLatin1String("walk") ? walk() : tiers(height);
}
