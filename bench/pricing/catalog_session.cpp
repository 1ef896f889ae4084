// A scripted user session for looking at the catalogue under Xvfb (not a
// benchmark): the real controller and window at the density tier of the
// screen, " Cotización", "Gestionar Catálogo" on a store of 30 supplies;
// search, pills, the supply form's four pages, an add, an edit, a delete and
// the save; screenshots of the screen after each step, the saved file printed.
//   catalog_session SHOTDIR
#include "app/app_controller.h"
#include "base/pricing/quotation_engine.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"
#include "gui/quotation/catalog_dialog.h"
#include "gui/quotation/decimal_spin_box.h"
#include "gui/quotation/quotation_phase.h"
#include "support/session_support.h"
#include "support/shot_support.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResource>
#include <QTableWidget>
#include <QTimer>

#include <cstdio>

namespace {

// Runs a fixed user session through the real window by replacing its blocking dialogs with
// callbacks. main writes the store, starts the session and hands script to the quotation page as
// run_catalog, so the click on the catalogue button runs the whole script. Within it,
// show_and_fill supplies the run_form callbacks that answer the supply form for add_row and
// edit_row. Pictures go through shot, which uses this pointer without a check, so main sets it
// before the first one.
ShotSeries *g_shots = nullptr;

void shot(const QString &name, QWidget *detail = nullptr)
{
    g_shots->take(name, detail);
}

// Writes the price file as JSON text built by hand. It has to run before the session starts, so
// that the store is already on disk.
void write_store(const QString &folder)
{
    // The first key carries no trailing comma; each later entry brings its own leading one, which
    // keeps the text valid JSON.
    QString text = QStringLiteral("{\n    \"_global_margen\": 30");
    // arg(name) fills both %1 places at once, the price key and its _type_ key. Prices get two
    // decimals, so the 0.125 of the screw loses its third digit in the file.
    auto add = [&text](const QString &name, double price, const QString &tipo, const QString &extra) {
        text +=
            QStringLiteral(",\n    \"%1\": %2,\n    \"_type_%1\": \"%3\"").arg(name).arg(price, 0, 'f', 2).arg(tipo);
        // extra is a template whose %1 still awaits the name; an empty one adds nothing, not even
        // a comma.
        if (!extra.isEmpty())
            text += QStringLiteral(",\n    ") + extra.arg(name);
    };
    const char *boards[] = {"Melamina Blanca 18mm", "Melamina Roble 18mm",  "Melamina Gris Grafito 18mm",
                            "MDF Crudo 5.5mm",      "MDF Crudo 18mm",       "Melamina Nogal 15mm",
                            "Aglomerado 18mm",      "Triplay Fenólico 12mm"};
    // The counter runs on from boards (1 to 8) to bands (9 to 14). The first board costs 180 +
    // 12.5 = 192.50 and the first band 1.2 + 0.35 * 9 = 4.35; boards 3 and 6 get the 2.75 x 1.83
    // format.
    int i = 0;
    for (const char *b : boards) {
        ++i;
        add(QString::fromUtf8(b), 180.0 + 12.5 * i, QStringLiteral("Tablero"),
            i % 3 ? QStringLiteral("\"_format_l_%1\": 2.44,\n    \"_format_a_%1\": 2.14")
                  : QStringLiteral("\"_format_l_%1\": 2.75,\n    \"_format_a_%1\": 1.83"));
    }
    const char *bands[] = {"Canto PVC Blanco 0.45", "Canto PVC Blanco 2mm", "Canto PVC Roble 2mm",
                           "Canto ABS Gris 1mm",    "Canto Nogal 0.45",     "Tapacanto Melamínico 22mm"};
    for (const char *b : bands) {
        ++i;
        add(QString::fromUtf8(b), 1.2 + 0.35 * i, QStringLiteral("Enchape"),
            QStringLiteral("\"_format_l_%1\": 22.0,\n    \"_format_a_%1\": ")
                + (i % 2 ? QStringLiteral("0.45") : QStringLiteral("2.0")));
    }
    add(QStringLiteral("Bisagra Estándar"), 3.5, QStringLiteral("Accesorio"),
        QStringLiteral("\"_format_sub_%1\": \"unidad\""));
    add(QStringLiteral("Bisagra Cierre Lento"), 7.9, QStringLiteral("Accesorio"),
        QStringLiteral("\"_format_sub_%1\": \"unidad\""));
    // The two-argument arg() replaces both places in one pass, so the "%1" it puts back survives
    // for add to fill with the name. For 300 the template becomes "_format_l_%1": 300.0 and the
    // price 18 + 300 / 50 = 24.
    for (int len : {300, 350, 400, 450, 500})
        add(QStringLiteral("Corredera Telescópica %1mm (Par)").arg(len), 18.0 + len / 50.0, QStringLiteral("Accesorio"),
            QStringLiteral("\"_format_l_%1\": %2.0").arg(QStringLiteral("%1"), QString::number(len)));
    add(QStringLiteral("Tirador Aluminio"), 12.0, QStringLiteral("Accesorio"),
        QStringLiteral(
            "\"_format_sub_%1\": \"largo\",\n    \"_format_l_%1\": 600.0,\n    \"_format_largo_%1\": 600.0"));
    add(QStringLiteral("Perfil Gola"), 25.0, QStringLiteral("Accesorio"),
        QStringLiteral("\"_format_sub_%1\": \"metro\""));
    add(QStringLiteral("Tornillo 4x40"), 0.125, QStringLiteral("Accesorio"), QString());
    for (const char *s : {"Corte y Enchapado", "Instalación en Obra", "Transporte", "Diseño 3D", "Armado en Taller",
                          "Perforación CNC", "Pegado de Canto"})
        add(QString::fromUtf8(s), 150.0, QStringLiteral("Servicio/Otro"), QString());
    // The last entry has a price but no _type_ key, which gives the catalogue a supply without a
    // category.
    text += QStringLiteral(",\n    \"Sin Categoría\": 9.99\n}");
    QFile f(folder + QStringLiteral("/prices_db.json"));
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
}

// Builds a form runner that shows the form without blocking, fills it, takes the picture and
// reports acceptance. name and fill are captured by value because the runner is called after this
// function has returned.
InsumoFormRunner show_and_fill(const QString &name, std::function<void(InsumoFormDialog &)> fill)
{
    return [name, fill = std::move(fill)](InsumoFormDialog &form) {
        form.show();
        fill(form);
        shot(name, &form);
        form.hide();
        // The answer is fixed: the caller sees an accepted form though no button of it was
        // pressed.
        return int(QDialog::Accepted);
    };
}

void script(CatalogDialog &d)
{
    d.show(); // at its own size, as the user gets it
    shot(QStringLiteral("catalogue"), &d);

    d.search_bar->setText(QStringLiteral("bla"));
    shot(QStringLiteral("search_bla"), &d);
    d.search_bar->clear();
    d.btn_grp_filters->button(3)->click();
    shot(QStringLiteral("pill_accesorio"), &d);
    // Back to pill 0 with the search already cleared, so the row numbers used further down do not
    // refer to the rows of pill 3.
    d.btn_grp_filters->button(0)->click();

    // The form's four pages, with the store's completion and autofill.
    const char *pages[] = {"Tablero", "Enchape", "Accesorio", "Servicio/Otro"};
    for (const char *page : pages) {
        InsumoFormDialog form(d.currency_sym, &d, d.price_manager);
        form.show();
        form.combo_categoria->setCurrentText(QString::fromLatin1(page));
        if (QLatin1String(page) == QLatin1String("Accesorio"))
            form.radio_largo->setChecked(true);
        // The slash in "Servicio/Otro" would read as a folder in a file name, so the picture is
        // called form_Servicio_Otro.
        shot(QStringLiteral("form_") + QString::fromLatin1(page).replace(u'/', u'_'), &form);
    }
    {
        InsumoFormDialog form(d.currency_sym, &d, d.price_manager);
        form.show();
        form.txt_desc->setFocus();
        form.txt_desc->setText(QStringLiteral("Canto"));
        // setText() does not open a completer, which reacts to typing by a user, so the prefix is
        // set and the popup opened by hand.
        form.txt_desc->completer()->setCompletionPrefix(QStringLiteral("Canto"));
        form.txt_desc->completer()->complete();
        shot(QStringLiteral("form_completion"), &form);
        // The full name of a stored supply, the one that write_store gives a _format_largo_ entry.
        form.txt_desc->setText(QStringLiteral("Tirador Aluminio"));
        shot(QStringLiteral("form_autofill"), &form);
    }

    d.run_form = show_and_fill(QStringLiteral("add_form"), [](InsumoFormDialog &f) {
        f.combo_categoria->setCurrentText(QStringLiteral("Tablero"));
        f.txt_desc->setText(QStringLiteral("Melamina Cerezo 18mm"));
        f.spin_largo_t->setValue(2.44);
        f.spin_ancho_t->setValue(2.15);
        f.spin_precio->setValue(245000.0); // a price in pesos
    });
    d.add_row();
    shot(QStringLiteral("after_add"), &d);

    d.table->setCurrentCell(1, 1);
    // Replaces the add runner before edit_row, which would otherwise be answered with the board
    // filled in above.
    d.run_form = show_and_fill(QStringLiteral("edit_form"), [](InsumoFormDialog &f) {
        f.txt_desc->setText(QStringLiteral("Melamina Roble Natural 18mm"));
        f.spin_precio->setValue(199.9);
    });
    d.edit_row();
    // Rows count from 0, so this is the last row but one: row 31 of 33.
    d.table->setCurrentCell(d.table->rowCount() - 2, 1);
    d.del_row();
    shot(QStringLiteral("after_edit_delete"), &d);
    d.save_and_close();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "catalog_session SHOTDIR\n");
        return 2;
    }
    SessionStart start(argc, argv, QString::fromLocal8Bit(argv[1]));
    // Points into start, which lives until main returns and so outlasts the last picture.
    g_shots = &start.shots;
    const ShotUserFolders &folders = start.folders;
    write_store(folders.user_folder());

    PrintingPrompts prompts;
    const std::unique_ptr<AppController> session = start_session(prompts);
    AppController &c = *session;
    c.handle_quote();
    QuotationPhase *page = c.ui()->page_phase3;
    page->run_catalog = [](CatalogDialog &d) {
        script(d);
        return d.result();
    };
    // click() returns after the connected slots have run, so the script has saved and closed the
    // catalogue before the next picture and the reading of the file.
    page->btn_catalog->click();
    shot(QStringLiteral("quotation_page"));

    std::printf("RENAMES %s\n", page->last_rename_map().dump().c_str());
    QFile saved(folders.user_folder() + QStringLiteral("/prices_db.json"));
    saved.open(QIODevice::ReadOnly);
    std::printf("FILE\n%s\n", saved.readAll().constData());
    c.shutdown();
    return 0;
}
